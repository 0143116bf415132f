#include "BuiltinTables.h"

#include "Dataset.h"
#include "DatasetCsv.h"
#include "EmbeddedTables.h"

namespace perennia {

void FillBuiltinExchangeRates(Dataset &aExchangeRates)
{
    aExchangeRates.EmptyDataset();
    aExchangeRates.SetNextId(1);
    AppendCsvToDataset(aExchangeRates, kBuiltinExchangeRatesCsv);
}

void FillIsraelisMapTable(Dataset &aIsraelis)
{
    aIsraelis.EmptyDataset();
    aIsraelis.SetNextId(1);
    AppendCsvToDataset(aIsraelis, kTelAvivSecuritiesCsv);
    // Identities up to 461 belong to the full exchange list, whether or not every row ships yet.
    aIsraelis.SetNextId(462);
}

} // namespace perennia
