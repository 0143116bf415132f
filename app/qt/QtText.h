#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace perennia {

// The one place where text crosses between the core (UTF-8 std::string) and Qt (QString).
inline QString ToQString(std::string_view aText)
{
    return QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size()));
}

inline std::string ToStdString(const QString &aText)
{
    return aText.toStdString();
}

} // namespace perennia
