#include "ProgramEntry.h"

#include "LocalWebServer.h"
#include "QtInteraction.h"
#include "QtText.h"
#include "Screenshots.h"
#include "TfrmMain.h"
#include "TfrmOpening.h"

#include <ErrorReporter.h>
#include <InstanceLock.h>
#include <ProgramFile.h>

#include <Calendar.h>
#include <DataFolder.h>
#include <Ports.h>

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

namespace perennia {
namespace {

// The screenshot run's clock: 14:15 UTC of its day, shown as local time too, while the market is open.
class ScreenshotClock final : public Clock
{
public:
    explicit ScreenshotClock(Date aDay)
        : now_(MakeDateTime(aDay, 14, 15))
    {}
    DateTime NowLocal() const override { return now_; }
    DateTime NowUtc() const override { return now_; }

private:
    DateTime now_;
};

// The last place an error can be caught: one that escapes an event handler goes to the error reporter
// instead of ending the program.
class ErrorCatchingApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    void SetReporter(ErrorReporter *aReporter) { reporter_ = aReporter; }

    bool notify(QObject *aReceiver, QEvent *aEvent) override
    {
        try {
            return QApplication::notify(aReceiver, aEvent);
        } catch (const std::exception &error) {
            Report(error.what());
        } catch (...) {
            Report("An unexpected error occurred.");
        }
        return false;
    }

private:
    void Report(const char *aMessage)
    {
        if (reporter_ != nullptr)
            reporter_->BugReportHandler(aMessage);
        else
            std::fprintf(stderr, "%s\n", aMessage);
    }

    ErrorReporter *reporter_ = nullptr;
};

} // namespace

ProgramOptions ParseProgramOptions(const QStringList &aArguments)
{
    ProgramOptions options;
    for (qsizetype i = 1; i < aArguments.size(); ++i) {
        const QString &argument = aArguments[i];
        std::optional<std::string> *target = nullptr;
        QString value;
        for (const auto &[name, field] :
             {std::pair{QStringLiteral("--data"), &options.dataFolder},
              std::pair{QStringLiteral("--screenshot"), &options.screenshotFolder},
              std::pair{QStringLiteral("--today"), &options.today}}) {
            if (argument == name) {
                target = field;
                if (i + 1 >= aArguments.size()) {
                    options.error
                        = ToStdString(name) + (field == &options.today ? " needs a day" : " needs a folder");
                    return options;
                }
                value = aArguments[++i];
            } else if (argument.startsWith(name + QLatin1Char('='))) {
                target = field;
                value = argument.mid(name.size() + 1);
            }
        }
        if (target == nullptr) {
            options.error = "Unknown option " + ToStdString(argument)
                            + "; the options are --data DIR, --screenshot DIR and --today YYYY-MM-DD";
            return options;
        }
        *target = ToStdString(value);
        if (target == &options.today && !ParseIsoDate(**target)) {
            options.error = "\"" + **target + "\" is not a day of the form yyyy-mm-dd";
            return options;
        }
    }
    return options;
}

std::filesystem::path InstanceLockFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return std::filesystem::path(ToStdString(folder)) / "Perennia.lock";
}

bool PassesSingleInstanceRule(std::string_view aProgramFileName, const std::filesystem::path &aLockFile,
                              Interaction &aInteraction, std::unique_ptr<InstanceLock> &aLock)
{
    aLock = std::make_unique<InstanceLock>(aLockFile);
    if (!RefusesSecondInstance(aProgramFileName, aLock->Taken()))
        return true;
    aInteraction.ShowMessage("Perennia is already running");
    return false;
}

int RunPerennia(int aArgc, char **aArgv)
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    ErrorCatchingApplication application(aArgc, aArgv);
    QApplication::setApplicationName(QStringLiteral("Perennia"));
    QApplication::setOrganizationName(QStringLiteral("Perennia"));
    // Fusion draws the controls; the colours stay those of the desktop.
    const QPalette systemPalette = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(systemPalette);
    // Numbers and dates are written the same way whatever the machine's language.
    QLocale::setDefault(QLocale::c());

    const ProgramOptions options = ParseProgramOptions(QApplication::arguments());
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s\n", options.error.c_str());
        return 2;
    }
    const std::string programFileName
        = ToStdString(QFileInfo(QApplication::applicationFilePath()).fileName());

    // A screenshot run works on a data folder of its own and does not count as a running copy.
    std::unique_ptr<InstanceLock> lock;
    if (!options.screenshotFolder) {
        QtInteraction interaction;
        if (!PassesSingleInstanceRule(programFileName, InstanceLockFile(), interaction, lock))
            return 1;
    }

    const std::filesystem::path programFolder = DataFolder::ProgramFolder();
    const std::filesystem::path dataFolder
        = DataFolder::Locate(options.dataFolder, std::getenv("PERENNIA_DATA"), programFolder);
    // While the program has the data folder open, perennia-cli does not update it behind its back. The
    // folder may only come into being during the start-up.
    std::unique_ptr<InstanceLock> folderLock;
    const auto lockFolder = [&] {
        if (!folderLock && !options.screenshotFolder && std::filesystem::is_directory(dataFolder))
            folderLock = std::make_unique<DataFolderLock>(dataFolder);
    };
    lockFolder();
    // The screenshot run reads the web from a server of its own on this machine; it outlives the window,
    // whose batch may still be waiting for it when the window goes.
    std::unique_ptr<LocalWebServer> screenshotWeb;
    if (options.screenshotFolder) {
        screenshotWeb = std::make_unique<LocalWebServer>();
        PointSourcesAt(dataFolder, programFolder, screenshotWeb->Address());
    }
    const DayShiftedClock dayClock(options.today ? ParseIsoDate(*options.today) : std::nullopt);
    // The screenshot run fixes the time of day as well, so its pictures do not change with the hour.
    const std::optional<ScreenshotClock> screenshotClock
        = options.screenshotFolder ? std::optional<ScreenshotClock>(std::in_place, dayClock.Today())
                                   : std::nullopt;
    const Clock &clock = screenshotClock ? static_cast<const Clock &>(*screenshotClock) : dayClock;
    TfrmMain window(dataFolder, programFolder, programFileName, clock);
    application.SetReporter(&window.Reporter());
    // Nobody answers the screenshot run's messages: it answers them itself and goes on.
    if (auto *own = dynamic_cast<QtInteraction *>(&window.UserInteraction()); own && options.screenshotFolder)
        own->SetUnattended(true);
    if (options.screenshotFolder)
        window.SetOpeningWizardRunner([](TfrmOpening &aWizard) {
            aWizard.AnswerUnattended();
            std::fprintf(stderr, "Perennia answered the opening wizard by itself: %s\n",
                         aWizard.Created() ? ("made the portfolio " + *aWizard.Created()).c_str()
                                           : "no portfolio was made");
        });
    const StartupSequence::Outcome outcome = window.StartUp();
    if (options.screenshotFolder
        && (outcome == StartupSequence::Outcome::EndApplication || window.StartupError())) {
        std::fprintf(stderr, "The start-up did not complete: %s\n",
                     window.StartupError().value_or("the program ended it").c_str());
        return 1;
    }
    if (outcome == StartupSequence::Outcome::EndApplication)
        return 0;
    lockFolder();
    if (options.screenshotFolder)
        return TakeScreenshots(window, ToQString(*options.screenshotFolder), screenshotWeb.get());
    window.show();
    const int result = QApplication::exec();
    application.SetReporter(nullptr);
    return result;
}

} // namespace perennia
