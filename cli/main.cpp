/*
 * Prepares the heap for large data, then hands the arguments after the program name to the command
 * runner with standard output and standard error.
 */
#include "Commands.h"

#include <HeapSetup.h>

#include <iostream>

int main(int argc, char **argv)
{
    perennia::PrepareHeapForLargeData();
    return perennia::cli::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
