#include "files/interrupt_cleanup.h"
#include "keys/askpass.h"
#include "keys/key_pair_files.h"
#include "keys/key_protection.h"
#include "keys/key_scanner.h"
#include "keys/key_tool.h"
#include "keys/utc_date.h"
#include "model/short_digest.h"
#include "support/key_files.h"
#include "support/open_files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace moorkeep::test {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The state letter and the session of a process as /proc shows them; 'X'
// (dead) when there is no such process.
std::pair<char, int> stateAndSession(const std::filesystem::path& process) {
    std::ifstream in(process / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    char state = 'X';
    int parent = 0, group = 0, session = 0;
    fields >> state >> parent >> group >> session;
    return {state, session};
}

// Whether the process is gone: no such process, or a zombie left for
// whoever reaps it.
bool gone(const std::pair<char, int>& state) {
    return state.first == 'Z' || state.first == 'X';
}

// Whether every process of the session is gone within ten seconds.
bool sessionEndsSoon(int session) {
    return eventually(
        [session] {
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                const std::string name = entry.path().filename();
                if (name.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                if (const auto state = stateAndSession(entry.path());
                    state.second == session && !gone(state))
                    return false;
            }
            return true;
        },
        seconds(10));
}

TEST(KeyToolTest, ReportsTheStatusTheArgumentsAndBothStreamsWhole) {
    // Each child ends at once; a runner that waited for the limit would hang here.
    const std::pair<const char*, int> cases[] = {
        {"exit 0", 0}, {"exit 3", 3}, {"kill -USR1 $$", SIGUSR1}};
    for (const auto& [script, status] : cases)
        EXPECT_EQ(runKeyTool("/bin/sh", {"-c", script}, 60.0).status, status) << script;
    // A program that cannot be started is reported, not run.
    const KeyToolResult missing = runKeyTool("/nonexistent/ssh-keygen", {"-lf", "x"}, 60.0);
    EXPECT_EQ(missing.status, -1);
    EXPECT_EQ(missing.output, "");
    EXPECT_NE(missing.errorOutput, "");
    // Arguments pass exactly, empty ones too.
    const KeyToolResult words = runKeyTool(
        "/bin/sh", {"-c", "for a; do printf '[%s]' \"$a\"; done", "sh", "", "two words", "*", ""},
        60.0);
    EXPECT_EQ(words.status, 0);
    EXPECT_EQ(words.output, "[][two words][*][]");
    // Passed descriptors arrive from 3 up, in their order, and nothing else
    // is open (ls adds one of its own).
    int first[2], second[2];
    ASSERT_EQ(::pipe(first), 0);
    ASSERT_EQ(::pipe(second), 0);
    ASSERT_EQ(::write(first[1], "one", 3), 3);
    ASSERT_EQ(::write(second[1], "two", 3), 3);
    for (int fd : {first[1], second[1]})
        ::close(fd);
    KeyToolOptions passing;
    passing.passedDescriptors = {second[0], first[0]};
    EXPECT_EQ(
        runKeyTool("/bin/sh", {"-c", "cat <&3; cat <&4; ls /proc/self/fd | wc -l"}, 60.0, passing)
            .output,
        "twoone6\n");
    for (int fd : {first[0], second[0]})
        ::close(fd);
    // A mebibyte on each stream, error output first: a runner that read only one stream, or only
    // after the exit, would leave the child blocked on a full pipe until the limit.
    KeyToolResult result = runKeyTool("/bin/sh",
                                      {"-c", "head -c 1048576 /dev/zero | tr '\\0' e >&2;"
                                             "head -c 1048576 /dev/zero | tr '\\0' o; exit 4"},
                                      60.0);
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.output, std::string(1 << 20, 'o'));
    EXPECT_EQ(result.errorOutput, std::string(1 << 20, 'e'));
}

TEST(KeyToolTest, ChildPastItsTimeIsEndedWithAllItStartedOrPastItsMemory) {
    // Each row: a name, a script that writes its pid to the file named by $1
    // first, and the signal that ends it.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"sleeper", "echo $$ > \"$1\"; printf before; sleep 30 & wait", SIGTERM},
        {"ignores TERM and INT",
         "trap '' TERM INT; echo $$ > \"$1\"; printf before; while :; do sleep 1; done", SIGKILL},
    };
    for (const auto& [name, script, status] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string pidFile = dir.file("pid");
        constexpr double limit = 1.0;
        const auto started = steady_clock::now();
        KeyToolResult result = runKeyTool("/bin/sh", {"-c", script, "sh", pidFile}, limit);
        EXPECT_LT(duration<double>(steady_clock::now() - started).count(), limit + 1.5);
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(result.output, "before");
        const int pid = std::stoi(readFile(pidFile));
        // Reaped by the runner (no zombie of ours), and nothing of its session lives on.
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
        EXPECT_TRUE(sessionEndsSoon(pid));
    }
    // Nor can it take more than its memory ceiling.
    KeyToolOptions options;
    options.memoryLimit = std::uint64_t{32} << 20;
    // Growing a shell variable past the ceiling ends the shell.
    const auto result =
        runKeyTool("/bin/sh", {"-c", "x=$(head -c 100000000 /dev/zero | tr '\\0' a); echo ${#x}"},
                   30, options);
    EXPECT_NE(result.output, "100000000\n");
}

// A program ended by a signal it handles (SIGTERM, SIGINT, SIGHUP) or by one
// it cannot (SIGKILL) leaves neither its tool running nor, where it could
// clean up, its private key copy, staging folder and askpass folder.
TEST(EndedProgram, LeavesNothingBehind) {
    for (int ending : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(sigabbrev_np(ending));
        TempDir dir;
        writeFile(dir.file("id_key"), "private key");
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            InterruptCleanup::install();
            ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
            const Askpass askpass("old", "new");
            KeyPairFiles::PrivateCopy copy(dir.file("id_key"));
            KeyPairFiles::StagingFolder staging(dir.path());
            staging.expect("id_new");
            std::ofstream(staging.path() + "/id_new") << "half a key";
            runKeyTool("/bin/sh", {"-c", "echo $$ > " + dir.file("tool.pid") + "; exec sleep 60"},
                       120);
            ::_exit(0);
        }
        pid_t tool = 0;
        eventually([&] { return std::ifstream(dir.file("tool.pid")) >> tool && tool > 0; }, 10s);
        ASSERT_GT(tool, 0) << "the tool never started";
        ::kill(program, ending);
        int status = 0;
        ::waitpid(program, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_TRUE(
            eventually([&] { return gone(stateAndSession("/proc/" + std::to_string(tool))); }, 5s));
        if (ending != SIGKILL) {
            EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"id_key", "tool.pid"}));
        }
    }
}

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Field;

// Each kind: its file name, its type and whether it has a passphrase.
const std::tuple<const char*, const char*, bool> keyKinds[] = {
    {"ed25519_open", "ed25519", false}, {"ed25519_locked", "ed25519", true},
    {"rsa_open", "rsa", false},         {"rsa_locked", "rsa", true},
    {"ecdsa_open", "ecdsa", false},     {"ecdsa_locked", "ecdsa", true},
};

// One real pair of each kind, generated once for all tests; tests copy them.
const TempDir& generatedKeys() {
    static const TempDir& dir = []() -> const TempDir& {
        static TempDir keys;
        for (const auto& [file, type, locked] : keyKinds)
            makeKeyPair(keys.file(file), type, locked ? "pass phrase" : "");
        return keys;
    }();
    return dir;
}

std::string keyNamedType(const std::vector<SSHKey>& keys, const std::string& name) {
    const auto key = std::ranges::find(keys, name, &SSHKey::name);
    return key == keys.end() ? "no such key" : key->type;
}

class KeyScannerTest : public testing::Test {
protected:
    TempDir dir;     // the scanned directory
    TempDir toolDir; // the recording tool and its log
    std::string log = toolDir.file("runs.log");
    std::string tool = recordingKeyTool(toolDir.path(), log);

    // Copies a generated pair into the scanned directory under a new name.
    void addPair(const std::string& source, const std::string& name, bool withPrivate = true) {
        fs::copy_file(generatedKeys().file(source + ".pub"), dir.file(name + ".pub"));
        if (withPrivate)
            fs::copy_file(generatedKeys().file(source), dir.file(name));
    }

    ScanResult scan(const std::vector<KeyCacheEntry>& cache = {}) {
        return KeyScanner::scan(dir.path(), cache, tool);
    }

    std::size_t toolRuns() const { return fileLines(log).size(); }
};

TEST_F(KeyScannerTest, EveryKindIsDescribedAsTheToolSeesItInListingOrder) {
    for (const auto& [file, type, locked] : keyKinds)
        addPair(file, file);
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".pub")
            listed.push_back(entry.path().stem().string());
    const std::string before = keys::utcDate(std::time(nullptr));
    ScanResult result = scan();
    const std::string after = keys::utcDate(std::time(nullptr));

    ASSERT_EQ(result.keys.size(), listed.size());
    ASSERT_EQ(result.cache.size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const SSHKey& key = result.keys[i];
        const KeyCacheEntry& entry = result.cache[i];
        const std::string& name = listed[i];
        const std::string pubPath = dir.file(name + ".pub"), publicText = readFile(pubPath);
        SCOPED_TRACE(name);
        EXPECT_THAT(key.createdAt, testing::AnyOf(before, after));
        EXPECT_EQ(key, (SSHKey{shortDigest(dir.file(name)), name, "~/.ssh/" + name,
                               name.substr(0, name.find('_')), printedFingerprint(pubPath),
                               publicText.substr(0, publicText.size() - 1),
                               name.ends_with("_locked"), key.createdAt}));
        EXPECT_EQ(entry.pubPath, pubPath);
        EXPECT_EQ(entry.privSize, static_cast<std::int64_t>(fs::file_size(dir.file(name))));
    }
}

TEST_F(KeyScannerTest, SkippedNamesBlankPublicFilesAndAMissingFolderMakeNoKey) {
    EXPECT_EQ(KeyScanner::scan(dir.file("missing"), {}, tool), ScanResult{});
    EXPECT_EQ(toolRuns(), 0u);
    addPair("ed25519_open", "id_ed25519");
    const std::string publicText = readFile(generatedKeys().file("rsa_open.pub"));
    for (const std::string& name : KeyScanner::skippedNames())
        writeFile(dir.file(name + ".pub"), publicText);
    writeFile(dir.file("Config.pub"), publicText); // case matters
    writeFile(dir.file("known_hosts"), publicText);
    writeFile(dir.file("spare.PUB"), publicText);
    writeFile(dir.file("empty.pub"), "");
    writeFile(dir.file("blank.pub"), "\n\n \t\r\n\xC2\xA0\n");
    writeFile(dir.file("blank"), "private");

    // What the queries say of real keys is checked above; a file that is no
    // key has an unknown fingerprint.
    EXPECT_EQ(keyFingerprint(dir.file("blank.pub")), "unknown");
    EXPECT_THAT(scan().keys, testing::UnorderedElementsAre(Field(&SSHKey::name, "Config"),
                                                           Field(&SSHKey::name, "id_ed25519")));
}

// A lone public file has no passphrase state. A scan from the cache starts
// no process until a private file is touched; then only that key is read again,
// and a key whose public file went is dropped.
TEST_F(KeyScannerTest, TheCacheSparesTheToolUntilAPrivateFileChanges) {
    addPair("ed25519_locked", "touched");
    addPair("ecdsa_open", "untouched");
    addPair("rsa_open", "removed");
    addPair("ecdsa_locked", "lone", false);
    ScanResult first = scan();
    ASSERT_EQ(first.keys.size(), 4u);
    ASSERT_EQ(toolRuns(), 4u) << "the format tells protection: no probe";
    const auto lone = std::ranges::find(first.keys, "lone", &SSHKey::name) - first.keys.begin();
    EXPECT_EQ(first.keys.at(lone).hasPassphrase, std::nullopt);
    EXPECT_EQ(first.cache.at(lone).privMtime, std::nullopt);
    EXPECT_EQ(first.cache.at(lone).privSize, std::nullopt);
    EXPECT_EQ(scan(first.cache), first);
    EXPECT_EQ(toolRuns(), 4u) << "the second scan starts no process";
    // A protection cached by an older judgement gives way to the format.
    std::vector<KeyCacheEntry> misjudged = first.cache;
    for (KeyCacheEntry& entry : misjudged)
        if (entry.hasPassphrase)
            entry.hasPassphrase = !*entry.hasPassphrase;
    EXPECT_EQ(scan(misjudged), first);

    struct stat attributes {};
    ASSERT_EQ(::stat(dir.file("touched").c_str(), &attributes), 0);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {attributes.st_mtim.tv_sec + 5, attributes.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("touched").c_str(), times, 0), 0);
    fs::remove(dir.file("removed.pub"));
    ScanResult second = scan(first.cache);

    auto runs = fileLines(log);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs.back(), "-lf " + dir.file("touched.pub"));
    EXPECT_THAT(second.keys, testing::UnorderedElementsAre(Field(&SSHKey::name, "touched"),
                                                           Field(&SSHKey::name, "untouched"),
                                                           Field(&SSHKey::name, "lone")));
    EXPECT_EQ(second.cache.size(), 3u);
}

// A public key line of a kind kept on a security key, made from a real key
// of the plain kind as OpenSSH's PROTOCOL.u2f lays it out: the plain key's
// fields under the new name, then the application.
std::string securityKeyLine(const std::string& plainLine, const std::string& kind) {
    std::istringstream words(plainLine);
    std::string plainKind, encoded;
    words >> plainKind >> encoded;
    std::string blob(encoded.size(), '\0');
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(blob.data()),
                                        reinterpret_cast<const unsigned char*>(encoded.data()),
                                        static_cast<int>(encoded.size()));
    blob.resize(static_cast<std::size_t>(decoded) - std::ranges::count(encoded, '='));
    auto field = [](const std::string& text) {
        const auto size = static_cast<std::uint32_t>(text.size());
        return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                           static_cast<char>(size >> 8), static_cast<char>(size)} +
               text;
    };
    const std::string made = field(kind) + blob.substr(4 + plainKind.size()) + field("ssh:");
    std::string line(4 * (made.size() + 2) / 3 + 1, '\0');
    line.resize(static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(line.data()),
        reinterpret_cast<const unsigned char*>(made.data()), static_cast<int>(made.size()))));
    return kind + " " + line + " made-by-hand\n";
}

// What ssh-keygen -l names the kind of a public key file: its last word,
// without the brackets.
std::string printedKind(const std::string& publicPath) {
    FILE* pipe = ::popen(("/usr/bin/ssh-keygen -lf '" + publicPath + "'").c_str(), "r");
    char line[4096] = {};
    const std::string printed = pipe && std::fgets(line, sizeof line, pipe) ? line : "";
    if (pipe)
        ::pclose(pipe);
    const auto open = printed.rfind('(');
    return open == std::string::npos ? "" : printed.substr(open + 1, printed.rfind(')') - open - 1);
}

// Every kind is named as ssh-keygen -l names it (in lower case), the kinds of
// security keys too.
TEST_F(KeyScannerTest, KindsAreNamedAsTheToolNamesThem) {
    for (const auto& [file, type, locked] : keyKinds)
        addPair(file, file, false);
    writeFile(dir.file("ed25519_sk.pub"),
              securityKeyLine(readFile(generatedKeys().file("ed25519_open.pub")),
                              "sk-ssh-ed25519@openssh.com"));
    writeFile(dir.file("ecdsa_sk.pub"),
              securityKeyLine(readFile(generatedKeys().file("ecdsa_open.pub")),
                              "sk-ecdsa-sha2-nistp256@openssh.com"));
    const ScanResult result = scan();
    ASSERT_EQ(result.keys.size(), std::size(keyKinds) + 2);
    for (const SSHKey& key : result.keys) {
        SCOPED_TRACE(key.name);
        std::string upper = key.type;
        std::ranges::transform(upper, upper.begin(), ::toupper);
        EXPECT_EQ(upper, printedKind(dir.file(key.name + ".pub")));
        EXPECT_EQ(key.fingerprint, printedFingerprint(dir.file(key.name + ".pub")));
    }
    EXPECT_EQ(keyNamedType(result.keys, "ed25519_sk"), "ed25519-sk");
    EXPECT_EQ(keyNamedType(result.keys, "ecdsa_sk"), "ecdsa-sk");
}

// Protection is told from the private file's format, whatever its mode:
// ssh-keygen refuses a key others can read, passphrase or not, and such a
// key is reported as "permissions too open". A format not known falls back
// to the tool.
TEST_F(KeyScannerTest, ProtectionComesFromTheFormatAndALooseModeIsReported) {
    // Each row: the generated key, the format it is written in, and the
    // name it gets.
    const std::tuple<const char*, const char*, const char*> formats[] = {
        {"ed25519_open", "", "openssh_open"},  {"ed25519_locked", "", "openssh_locked"},
        {"rsa_open", "PEM", "pem_open"},       {"rsa_locked", "PEM", "pem_locked"},
        {"ecdsa_open", "PKCS8", "pkcs8_open"}, {"ecdsa_locked", "PKCS8", "pkcs8_locked"},
    };
    for (const auto& [source, format, name] : formats) {
        addPair(source, name);
        const std::string passphrase = std::string(name).ends_with("_locked") ? "pass phrase" : "";
        if (*format) {
            ASSERT_EQ(std::system(("/usr/bin/ssh-keygen -q -p -m " + std::string(format) + " -P '" +
                                   passphrase + "' -N '" + passphrase + "' -f '" + dir.file(name) +
                                   "' >/dev/null")
                                      .c_str()),
                      0);
        }
        fs::permissions(dir.file(name), fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
    }
    writeFile(dir.file("strange"), "PuTTY-User-Key-File-3: ssh-ed25519\n");
    fs::permissions(dir.file("strange"), fs::perms::owner_read | fs::perms::owner_write);
    fs::copy_file(generatedKeys().file("ed25519_open.pub"), dir.file("strange.pub"));
    const ScanResult result = scan();
    ASSERT_EQ(result.keys.size(), std::size(formats) + 1);
    std::vector<std::string> loose;
    for (const SSHKey& key : result.keys) {
        EXPECT_EQ(key.hasPassphrase, !key.name.ends_with("_open")) << key.name;
        if (key.name != "strange")
            loose.push_back(dir.file(key.name) +
                            ": permissions too open: others may read or change this private "
                            "key, so OpenSSH refuses it (chmod 600 fixes it).");
    }
    EXPECT_THAT(result.warnings, testing::UnorderedElementsAreArray(loose));
    EXPECT_EQ(KeyProtection::fromText(""), std::nullopt);
    EXPECT_EQ(KeyProtection::fromText("-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbg==\n"),
              std::nullopt);
}

// The plain kinds are the scanner's tests' (every kind of real key).
TEST(KeyTypeTest, ComesFromThePrefixOfTheFirstPiece) {
    const std::pair<const char*, const char*> cases[] = {
        {"ssh-rsa-cert-v01@openssh.com AAAA", "rsa"},
        {"ssh-dss AAAAB3", "dsa"},
        {" \t\nssh-ed25519 AAAA", "ed25519"},
        {"sk-ssh-ed25519@openssh.com AAAA", "ed25519-sk"},
        {"sk-ssh-ed25519-cert-v01@openssh.com AAAA", "ed25519-sk"},
        {"sk-ecdsa-sha2-nistp256@openssh.com AAAA", "ecdsa-sk"},
        {"SSH-RSA AAAA", "unknown"},
        {"", "unknown"}};
    for (const auto& [publicKey, type] : cases)
        EXPECT_EQ(KeyScanner::keyType(publicKey), type) << publicKey;
}

TEST(UtcDateTest, IsTheUtcCalendarDateWhateverTheLocalZone) {
    {
        const ScopedEnv zone("TZ", "EET-2"); // two hours east of UTC
        ::tzset();
        EXPECT_EQ(keys::utcDate(0), "1970-01-01");
        EXPECT_EQ(keys::utcDate(1709332200), "2024-03-01"); // 00:30 on 2 March local time
        EXPECT_EQ(keys::utcDate(1709164800.5), "2024-02-29");
        EXPECT_EQ(keys::utcDate(-0.5), "1969-12-31");
    }
    ::tzset();
}

} // namespace
} // namespace moorkeep::test
