// Writes the Hosts and Keys tabs on the demo data, the passphrase dialog
// over the Keys tab, the Keys tab on a key the demo's ssh-agent holds, and
// the Hosts tab grouped by file on a sample home, and the banner and the
// Problems view on a home whose configuration ssh refuses, the History
// view after two changes, the Edit Host dialog with its further options and
// with the line of a change made outside, and the alert of a key hosts use,
// light and dark, as PNG files:
//   window_screenshots <folder>   (run with QT_QPA_PLATFORM=offscreen)
// The README's pictures come from here. The program runs in a home of its
// own, so the window's settings and the files it reads are never the user's.
#include "connect/install_key_dialog.h"
#include "hosts/host_dialog.h"
#include "hosts/hosts_state.h"
#include "keys/key_in_use_alert.h"
#include "keys/keys_state.h"
#include "metadata/user_meta_store.h"
#include "model/app_model.h"
#include "stores/demo_vault_store.h"
#include "stores/system_vault_store.h"
#include "window/content_view.h"
#include "window/history_dialog.h"
#include "window/problems_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

namespace {

// HOME and every XDG folder inside the temporary home; no ssh-agent.
void useHome(const QString& home) {
    const std::pair<const char*, QString> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + u"/.config"_qs},
        {"XDG_DATA_HOME", home + u"/.local/share"_qs},
        {"XDG_CACHE_HOME", home + u"/.cache"_qs},
        {"XDG_STATE_HOME", home + u"/.local/state"_qs},
        {"XDG_RUNTIME_DIR", home + u"/runtime"_qs}};
    for (const auto& [name, folder] : folders) {
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    qunsetenv("SSH_AUTH_SOCK");
}

bool write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The configuration of the grouped picture: ~/.ssh/config reads a folder of
// two files first, and one host is kept in the metadata file.
bool writeSampleHome(const QString& home) {
    const QString ssh = home + u"/.ssh/"_qs;
    moorkeep::UserMeta meta;
    moorkeep::SSHHost stored;
    stored.id = "6F1D2C34-8E0B-4A57-9C3D-2B7A51E0F9A8";
    stored.alias = "dev-box";
    stored.hostname = "192.168.1.42";
    stored.user = "me";
    stored.source = moorkeep::HostSource::user;
    meta.hosts = {stored};
    moorkeep::UserMetaStore(moorkeep::UserMetaStore::defaultPath(home.toStdString())).save(meta);
    return write(ssh + u"config"_qs, "Include config.d/*\n"
                                     "\n"
                                     "Host prod-web\n"
                                     "    HostName 203.0.113.10\n"
                                     "    User deploy\n"
                                     "\n"
                                     "Host prod-db\n"
                                     "    HostName 203.0.113.11\n"
                                     "    User deploy\n"
                                     "    ProxyJump prod-web\n") &&
           write(ssh + u"config.d/home"_qs, "Host nas\n"
                                            "    HostName 192.168.1.20\n"
                                            "    User admin\n"
                                            "\n"
                                            "Host pi\n"
                                            "    HostName 192.168.1.30\n"
                                            "    User pi\n") &&
           write(ssh + u"config.d/work"_qs, "Host build\n"
                                            "    HostName build.example.com\n"
                                            "    User ci\n"
                                            "\n"
                                            "Host staging\n"
                                            "    HostName 198.51.100.7\n"
                                            "    User deploy\n"
                                            "\n"
                                            "Host bastion\n"
                                            "    HostName bastion.example.com\n"
                                            "    User me\n");
}

// The sample home's hosts grouped by file, the home folder's group folded.
bool shootGrouped(const QString& home, const QString& file) {
    moorkeep::AppModel model(std::make_shared<moorkeep::SystemVaultStore>());
    moorkeep::ContentView view(model);
    view.resize(1040, 680);
    view.show();
    if (!QTest::qWaitFor([&] { return !model.isLoading() && !model.hosts().empty(); }, 5000))
        return false;
    moorkeep::HostGrouping& grouping = view.hostsState().grouping();
    grouping.setOn(true);
    grouping.setCollapsed((home + u"/.ssh/config.d/home"_qs).toStdString(), true);
    view.hostsState().setSelectedId(model.hosts().at(5).id);
    QTest::qWait(300);
    const bool saved = view.grab().save(file);
    grouping.setOn(false);
    return saved;
}

// A home beside the sample one: a mistyped keyword ssh refuses the whole
// file for, a key file it names that is missing, and a key others may read.
bool shootProblems(const QString& home, const QString& bannerFile, const QString& problemsFile) {
    const QString broken = home + u"/broken"_qs;
    const QString ssh = broken + u"/.ssh/"_qs;
    if (!write(ssh + u"config"_qs, "Host prod-web\n"
                                   "    HostName 203.0.113.10\n"
                                   "    Usr deploy\n"
                                   "\n"
                                   "Host prod-db\n"
                                   "    HostName 203.0.113.11\n"
                                   "    IdentityFile ~/.ssh/id_old\n") ||
        !write(ssh + u"id_shared"_qs, "-----BEGIN OPENSSH PRIVATE KEY-----\n") ||
        !QFile::setPermissions(ssh + u"id_shared"_qs, QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ReadGroup | QFile::ReadOther))
        return false;
    moorkeep::SystemVaultStore::Options options;
    options.homedir = broken.toStdString();
    moorkeep::AppModel model(std::make_shared<moorkeep::SystemVaultStore>(options));
    moorkeep::ContentView view(model);
    view.resize(1040, 680);
    view.show();
    if (!QTest::qWaitFor([&] { return model.diagnosis().current().refusal() != nullptr; }, 5000))
        return false;
    view.hostsState().setSelectedId(model.hosts().at(0).id);
    QTest::qWait(300);
    if (!view.grab().save(bannerFile))
        return false;
    auto* dialog = moorkeep::ProblemsDialog::showFor(model, &view);
    QTest::qWait(300);
    return dialog->grab().save(problemsFile);
}

// A home of its own, with its own backups: a host added, then another
// deleted, and the History view on the backup the delete took.
bool shootHistory(const QString& home, const QString& file) {
    // The view names files from the home folder, "~/.ssh/config".
    struct HomeFor {
        QByteArray outer = qgetenv("HOME");
        ~HomeFor() { qputenv("HOME", outer); }
    } homeFor;
    qputenv("HOME", QFile::encodeName(home));
    const QString ssh = home + u"/.ssh/"_qs;
    if (!write(ssh + u"config"_qs, "Host prod-web\n"
                                   "    HostName 203.0.113.10\n"
                                   "    User deploy\n"
                                   "\n"
                                   "Host staging\n"
                                   "    HostName 198.51.100.7\n"))
        return false;
    moorkeep::SystemVaultStore::Options options;
    options.homedir = home.toStdString();
    options.backupFolder = (home + u"/backups"_qs).toStdString();
    moorkeep::AppModel model(std::make_shared<moorkeep::SystemVaultStore>(options));
    moorkeep::ContentView view(model);
    view.resize(1040, 680);
    view.show();
    if (!QTest::qWaitFor([&] { return !model.isLoading(); }, 5000))
        return false;
    moorkeep::SSHHost added;
    added.alias = "pi";
    added.hostname = "192.168.1.20";
    added.user = "pi";
    auto saved = model.saveHost(added);
    if (!QTest::qWaitFor([&] { return saved.isFinished(); }, 5000) || model.hosts().size() < 3)
        return false;
    auto deleted = model.deleteHost(model.hosts().at(1));
    if (!QTest::qWaitFor([&] { return deleted.isFinished(); }, 5000))
        return false;
    auto* dialog = moorkeep::HistoryDialog::showFor(model, &view);
    QTest::qWait(500);
    return dialog->grab().save(file);
}

QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xec, 0xec, 0xee);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8b, 0xfd));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x6e, 0x73));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6e, 0x6e, 0x73));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6e, 0x6e, 0x73));
    return palette;
}

enum class Shot {
    window,     // the window on the tab
    passphrase, // the first key's passphrase dialog over it, grabbed alone
    agent       // the window on the demo key the agent holds, its "In agent" badge showing
};

bool shoot(moorkeep::AppTab tab, Shot shot, const QString& file) {
    moorkeep::AppModel model(std::make_shared<moorkeep::DemoVaultStore>());
    moorkeep::ContentView view(model);
    view.resize(1040, 680);
    model.setTab(tab);
    view.show();
    // The demo's agent always holds keys: once it answered, the badges show.
    if (!QTest::qWaitFor([&] { return !model.isLoading() && !model.agent().fingerprints.empty(); },
                         5000))
        return false;
    if (shot == Shot::agent)
        view.keysState().setSelectedId("2");
    QTest::qWait(300);
    if (shot != Shot::passphrase)
        return view.grab().save(file);
    view.keysState().setSheet(moorkeep::KeySheet::passphrase(model.keys().front()));
    auto* dialog = view.findChild<QDialog*>(QStringLiteral("passphraseDialog"));
    if (!dialog)
        return false;
    QTest::qWait(300);
    return dialog->grab().save(file);
}

// The Install Key dialog on a host whose alias ssh-copy-id would take for
// an option: the refusal where the command goes, Install off.
bool shootInstallRefusal(const QString& file) {
    moorkeep::DemoVaultStore store;
    const moorkeep::VaultData demo = store.loadData();
    moorkeep::SSHHost hostile = demo.hosts.front();
    hostile.id = "hostile";
    hostile.alias = "-oProxyCommand=touch_PWNED";
    moorkeep::InstallKeyDialog dialog({hostile}, demo.keys, hostile.id, demo.keys.front().id,
                                      [](const moorkeep::SSHKey&, const moorkeep::SSHHost&) {});
    dialog.show();
    QTest::qWait(300);
    return dialog.grab().save(file);
}

// Edit Host on a demo host with further options, and once more after the
// host changed outside Moorkeep, offering Reload.
bool shootHostDialog(const QString& file, const QString& changedFile) {
    moorkeep::DemoVaultStore store;
    const moorkeep::VaultData demo = store.loadData();
    moorkeep::SSHHost host = demo.hosts.at(2);
    host.extraOptions["LocalForward"] = "5433 db.internal:5432";
    host.extraOptions["ServerAliveInterval"] = "30";
    moorkeep::HostDialog dialog(
        host, demo.hosts, demo.keys, [](moorkeep::SSHHost) {}, [] {});
    dialog.show();
    QTest::qWait(300);
    if (!dialog.grab().save(file))
        return false;
    moorkeep::SSHHost outside = host;
    outside.port = 2200;
    dialog.markChangedOutside(outside);
    QTest::qWait(300);
    return dialog.grab().save(changedFile);
}

// Delete on the demo key that hosts use: the alert that says why not.
bool shootKeyInUse(const QString& file) {
    moorkeep::DemoVaultStore store;
    const moorkeep::VaultData demo = store.loadData();
    const moorkeep::SSHKey& key = demo.keys.at(1);
    std::vector<moorkeep::SSHHost> users;
    for (const auto& host : demo.hosts)
        if (host.keyId == key.id)
            users.push_back(host);
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    QMessageBox* alert = moorkeep::KeyInUseAlert::open(key, users, &parent, [] {});
    QTest::qWait(300);
    return alert->grab().save(file);
}

bool shootAll(const QDir& folder, const QString& home, const QString& theme) {
    using moorkeep::AppTab;
    return shootGrouped(home, folder.filePath(u"hosts-grouped-%1.png"_qs.arg(theme))) &&
           shoot(AppTab::hosts, Shot::window, folder.filePath(u"hosts-%1.png"_qs.arg(theme))) &&
           shoot(AppTab::keys, Shot::window, folder.filePath(u"keys-%1.png"_qs.arg(theme))) &&
           shoot(AppTab::keys, Shot::passphrase,
                 folder.filePath(u"passphrase-%1.png"_qs.arg(theme))) &&
           shoot(AppTab::keys, Shot::agent, folder.filePath(u"agent-%1.png"_qs.arg(theme))) &&
           shootInstallRefusal(folder.filePath(u"install-refused-%1.png"_qs.arg(theme))) &&
           shootProblems(home, folder.filePath(u"refusal-banner-%1.png"_qs.arg(theme)),
                         folder.filePath(u"problems-%1.png"_qs.arg(theme))) &&
           shootHistory(home + u"/history-"_qs + theme,
                        folder.filePath(u"history-%1.png"_qs.arg(theme))) &&
           shootHostDialog(folder.filePath(u"edit-host-%1.png"_qs.arg(theme)),
                           folder.filePath(u"edit-host-changed-%1.png"_qs.arg(theme))) &&
           shootKeyInUse(folder.filePath(u"key-in-use-%1.png"_qs.arg(theme)));
}

} // namespace

int main(int argc, char** argv) {
    const QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    const QString home = QDir(temporary.path()).canonicalPath();
    useHome(home);
    QApplication application(argc, argv);
    if (!writeSampleHome(home))
        return 1;
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QApplication::setPalette(QApplication::style()->standardPalette());
    if (!shootAll(folder, home, QStringLiteral("light")))
        return 1;
    QApplication::setPalette(darkPalette());
    return shootAll(folder, home, QStringLiteral("dark")) ? 0 : 1;
}
