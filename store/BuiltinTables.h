#pragma once

namespace perennia {

class Dataset;

// The exchange rates that ship with the program: one row per day from 2003-12-01 (identity 1) to
// 2016-07-07 (identity 4603). Replaces the dataset's data; its next identity becomes 4604.
void FillBuiltinExchangeRates(Dataset &aExchangeRates);

// The Tel Aviv securities the program knows. Replaces the dataset's data; its next identity becomes 462.
void FillIsraelisMapTable(Dataset &aIsraelis);

} // namespace perennia
