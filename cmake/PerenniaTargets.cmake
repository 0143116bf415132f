# Compiler warnings are a contract on our own code: every target of ours builds with these and -Werror.
set(PERENNIA_WARNINGS
    -Wall -Wextra -Werror -Wshadow -Wconversion -Wold-style-cast -Wundef -Wcast-qual
    -Woverloaded-virtual -Wzero-as-null-pointer-constant)

function(perennia_warnings target)
  target_compile_options(${target} PRIVATE ${PERENNIA_WARNINGS})
endfunction()

# A static library of one layer. Its folder is its include root.
function(perennia_add_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  perennia_warnings(${target})
endfunction()

# Fails the configuration when a core target links any Qt library, directly or through its dependencies.
function(perennia_check_no_qt target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt[0-9]*::")
      message(FATAL_ERROR "${target} links ${current}: the core libraries must not depend on Qt")
    endif()
    if(TARGET ${current})
      get_target_property(libs ${current} LINK_LIBRARIES)
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      foreach(lib IN LISTS libs interface)
        if(lib AND NOT lib MATCHES "NOTFOUND$")
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
          list(APPEND pending ${lib})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()
