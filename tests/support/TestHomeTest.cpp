// A test process never sees the user's own folders: every place the program
// may write through Qt or under ~ lies in the folder made for the process.
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

bool Under(const QString& path, const QString& folder)
{
    const QString clean = QDir::cleanPath(path);
    const QString base = QDir::cleanPath(folder);
    // The added slash keeps /tmp/ab from counting as under /tmp/a. Cleaning works on the text
    // alone, so ".." is resolved but symbolic links are not.
    return clean == base || clean.startsWith(base + "/");
}

TEST(TestHomeTest, EveryWritableFolderLiesInTheRunsOwnFolder)
{
    const QString root = QString::fromStdString(TestHomeRoot());
    // With an empty root, Under would accept any absolute path and the checks below would prove
    // nothing.
    ASSERT_FALSE(root.isEmpty());
    // HOME already points into the test's folder, so the real home has to come from the user
    // database.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const QString realHome = QString::fromLocal8Bit(user->pw_dir);
    ASSERT_FALSE(Under(root, realHome)) << "the temporary folder lies in the home itself";

    // Qt builds the application folders and the QSettings file name from these names, so they are
    // set before any path is asked for.
    QCoreApplication::setOrganizationName("TestHomeTest");
    QCoreApplication::setApplicationName("TestHomeTest");
    struct Case {
        const char* what;
        QStandardPaths::StandardLocation location;
    } cases[] = {
        {"home", QStandardPaths::HomeLocation},
        {"pictures", QStandardPaths::PicturesLocation},
        {"documents", QStandardPaths::DocumentsLocation},
        {"downloads", QStandardPaths::DownloadLocation},
        {"desktop", QStandardPaths::DesktopLocation},
        {"config", QStandardPaths::GenericConfigLocation},
        {"application config", QStandardPaths::AppConfigLocation},
        {"data", QStandardPaths::GenericDataLocation},
        {"application data", QStandardPaths::AppDataLocation},
        {"cache", QStandardPaths::GenericCacheLocation},
        {"runtime", QStandardPaths::RuntimeLocation},
    };
    // Test mode makes Qt choose other folders, so both sets are checked.
    for (bool testMode : {false, true}) {
        QStandardPaths::setTestModeEnabled(testMode);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (testMode ? " (test mode)" : ""));
            const QString path = QStandardPaths::writableLocation(c.location);
            // An empty path, Qt's answer when it has no such folder, fails here too.
            EXPECT_TRUE(Under(path, root)) << path.toStdString();
            EXPECT_FALSE(Under(path, realHome)) << path.toStdString();
        }
    }
    // The mode holds for the whole process; it is switched off so that the last checks and later
    // tests see the normal folders.
    QStandardPaths::setTestModeEnabled(false);
    EXPECT_TRUE(Under(QDir::homePath(), root));
    EXPECT_TRUE(Under(QSettings().fileName(), root)) << QSettings().fileName().toStdString();
}

}  // namespace
