#pragma once

#include <Calendar.h>

#include <QDate>
#include <QString>

namespace perennia {

// The one place where days cross between the core (Date) and Qt (QDate).
inline QDate ToQDate(Date aDate)
{
    const CivilDate civil = CivilFromDate(aDate);
    return {civil.year, civil.month, civil.day};
}

inline Date FromQDate(const QDate &aDate)
{
    return DateFromCivil(aDate.year(), aDate.month(), aDate.day());
}

// The Qt display format of the user's short date format (0 dd/mm/yyyy, 1 mm/dd/yyyy, 2 yyyy/mm/dd).
inline QString DateDisplayFormat(int aDateFormat)
{
    switch (aDateFormat) {
    case 1:
        return QStringLiteral("MM/dd/yyyy");
    case 2:
        return QStringLiteral("yyyy/MM/dd");
    default:
        return QStringLiteral("dd/MM/yyyy");
    }
}

} // namespace perennia
