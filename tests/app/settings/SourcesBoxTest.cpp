/*
 * Checks that SourcesBox writes a service choice to the global settings as soon as a list changes,
 * and emits ServicesChanged once per change. While the workspace's LoadingSettings flag is set, it
 * writes nothing and emits nothing. The stored lambda builds a new GlobalSettings on each call, so
 * values are read from disk rather than from the workspace. Stored names keep their own spelling:
 * the lower-case stored rate name is shown under its list name. An unknown dividend name shows the
 * default entry while the stored value stays as written.
 */
#include <Settings.h>
#include <Sources.h>
#include <SourcesBox.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QComboBox>

#include <gtest/gtest.h>

namespace perennia {
namespace {

TEST(SourcesBoxTest, AChoiceIsWrittenAtOnceButNotWhileTheSettingsAreLoaded)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    workspace.OpenGlobalSettings();
    workspace.Settings().SetRateService("ecb");
    workspace.Settings().SetDividendService("Quotes"); // no service: the default is used
    const auto stored = [&folder] {
        return GlobalSettings(folder.Path(), folder.Path());
    };

    SourcesBox box(workspace);
    int changes = 0;
    QObject::connect(&box, &SourcesBox::ServicesChanged, [&changes] { ++changes; });
    auto *rates = box.findChild<QComboBox *>(QStringLiteral("cbRateService"));
    auto *prices = box.findChild<QComboBox *>(QStringLiteral("cbPriceService"));
    auto *dividends = box.findChild<QComboBox *>(QStringLiteral("cbDividendService"));
    ASSERT_TRUE(rates && prices && dividends);

    workspace.LoadingSettings = true;
    box.LoadSettings();
    workspace.LoadingSettings = false;
    EXPECT_EQ(rates->currentText(), QStringLiteral("ECB"));
    EXPECT_EQ(prices->currentText(), QStringLiteral("YahooChart"));
    EXPECT_EQ(dividends->currentText(), QStringLiteral("YahooChart"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(stored().RateService(), "ecb") << "loading writes nothing";
    EXPECT_EQ(stored().DividendService(), "Quotes");

    dividends->setCurrentIndex(dividends->findText(QStringLiteral("Nasdaq")));
    EXPECT_EQ(stored().DividendService(), "Nasdaq");
    EXPECT_EQ(stored().RateService(), "ecb") << "only the list that changed is written";
    rates->setCurrentIndex(rates->findText(QStringLiteral("Fixer")));
    EXPECT_EQ(SourceAddresses::FromSettings(stored()).Services().rates, RateService::Fixer);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace perennia
