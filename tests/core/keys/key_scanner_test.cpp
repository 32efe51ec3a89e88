#include "keys/certificate_reader.h"
#include "keys/key_protection.h"
#include "keys/key_scanner.h"
#include "keys/utc_date.h"
#include "model/short_digest.h"
#include "support/key_files.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

namespace moorkeep::test {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::Contains;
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
                               name.ends_with("_locked"), key.createdAt, printedBits(pubPath)}));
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

// A lone public file has no passphrase state. Every fact is read in process,
// the tool asked only of a file the reader does not know. A scan from the
// cache takes a key as cached until a private file is touched; then only
// that key is read again, and a key whose public file went is dropped.
TEST_F(KeyScannerTest, TheCacheStandsForUnchangedKeysAndTheToolForUnknownFiles) {
    addPair("ed25519_locked", "touched");
    addPair("ecdsa_open", "untouched");
    addPair("rsa_open", "removed");
    addPair("ecdsa_locked", "lone", false);
    writeFile(dir.file("strange.pub"), "ssh-ed25519 AAAA\n");
    ScanResult first = scan();
    ASSERT_EQ(first.keys.size(), 5u);
    EXPECT_EQ(fileLines(log), std::vector<std::string>{"-lf " + dir.file("strange.pub")});
    const auto lone = std::ranges::find(first.keys, "lone", &SSHKey::name) - first.keys.begin();
    EXPECT_EQ(first.keys.at(lone).hasPassphrase, std::nullopt);
    EXPECT_EQ(first.cache.at(lone).privMtime, std::nullopt);
    EXPECT_EQ(first.cache.at(lone).privSize, std::nullopt);
    EXPECT_EQ(scan(first.cache), first);
    EXPECT_EQ(toolRuns(), 1u) << "the second scan starts no process";
    // What the cache says stands while the files are unchanged, except a
    // protection judged otherwise: the format has the last word.
    std::vector<KeyCacheEntry> cached = first.cache;
    for (KeyCacheEntry& entry : cached) {
        if (entry.bits)
            entry.fingerprint = "SHA256:cached";
        if (entry.hasPassphrase)
            entry.hasPassphrase = !*entry.hasPassphrase;
    }
    for (const SSHKey& key : scan(cached).keys)
        EXPECT_EQ(key.fingerprint, key.bits ? "SHA256:cached" : "unknown") << key.name;
    // An entry of an older scan, without a size, is read again.
    std::vector<KeyCacheEntry> sizeless = cached;
    for (KeyCacheEntry& entry : sizeless)
        entry.bits.reset();
    EXPECT_EQ(scan(sizeless).keys, first.keys);

    struct stat attributes {};
    ASSERT_EQ(::stat(dir.file("touched").c_str(), &attributes), 0);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {attributes.st_mtim.tv_sec + 5, attributes.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("touched").c_str(), times, 0), 0);
    fs::remove(dir.file("removed.pub"));
    fs::remove(dir.file("removed"));
    ScanResult second = scan(cached);
    EXPECT_THAT(
        second.keys,
        testing::UnorderedElementsAre(
            AllOf(Field(&SSHKey::name, "touched"),
                  Field(&SSHKey::fingerprint, printedFingerprint(dir.file("touched.pub")))),
            AllOf(Field(&SSHKey::name, "untouched"), Field(&SSHKey::fingerprint, "SHA256:cached")),
            Field(&SSHKey::name, "lone"), Field(&SSHKey::name, "strange")));
    EXPECT_EQ(second.cache.size(), 4u);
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
    for (const auto& [name, type] :
         {std::pair{"ed25519_sk", "ed25519-sk"}, std::pair{"ecdsa_sk", "ecdsa-sk"}})
        EXPECT_THAT(result.keys,
                    Contains(AllOf(Field(&SSHKey::name, name), Field(&SSHKey::type, type))));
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
        ::chmod(dir.file(name).c_str(), 0644);
    }
    writeFile(dir.file("strange"), "PuTTY-User-Key-File-3: ssh-ed25519\n");
    ::chmod(dir.file("strange").c_str(), 0600);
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

// What ssh-keygen -L says of a certificate, as the certificate's fields.
KeyCertificate listedCertificate(const std::string& path) {
    std::istringstream lines(commandOutput("/usr/bin/ssh-keygen -L -f '" + path + "'"));
    KeyCertificate out;
    out.path = "~/.ssh/" + fs::path(path).filename().string();
    bool inPrincipals = false;
    for (std::string line; std::getline(lines, line);) {
        const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        auto after = [&](const std::string& label) { return text.substr(label.size()); };
        if (text.starts_with("Type: "))
            out.kind = text.ends_with(" user certificate") ? "user" : "host";
        else if (text.starts_with("Signing CA: "))
            out.caFingerprint = after("Signing CA: ED25519 ").substr(0, text.find(" (") - 20);
        else if (text.starts_with("Key ID: "))
            out.keyId = after("Key ID: \"").substr(0, text.size() - 10);
        else if (text.starts_with("Serial: "))
            out.serial = std::stoull(after("Serial: "));
        else if (text.starts_with("Valid: "))
            out.caType = after("Valid: "); // compared with validityText below
        inPrincipals = text.starts_with("Principals:")         ? text == "Principals: "
                       : text.starts_with("Critical Options:") ? false
                                                               : inPrincipals;
        if (inPrincipals && !text.starts_with("Principals:"))
            out.principals.push_back(text);
    }
    return out;
}

// Certificates made here by a CA made here: each joins the key it
// certifies, whatever its file's name, with the facts ssh-keygen -L gives;
// none is a key pair, and one of a key not here is not shown.
TEST_F(KeyScannerTest, CertificatesJoinTheirKeyWithTheFactsTheToolGives) {
    addPair("ed25519_open", "id_ed25519");
    addPair("ecdsa_open", "other", false);
    makeKeyPair(toolDir.file("ca"));
    const std::string sign = "/usr/bin/ssh-keygen -q -s '" + toolDir.file("ca") + "' ";
    // Each row: the file's name and how it is signed; the last keeps the
    // name signing gives.
    const std::pair<std::string, std::string> made[] = {
        {"old.crt.pub", "-I old -n alice -V 20200101:20200102"},
        {"later-cert.pub", "-I later -n alice -V +1d:+2d"},
        {"forever-cert.pub", "-I forever"},
        {"server-cert.pub", "-I server -h -n www.example.com -V always:20991231"},
        {"id_ed25519-cert.pub", "-I 'desk key' -z 7 -n alice,bob,carol -V -1h:+3h"},
    };
    for (const auto& [file, options] : made) {
        ASSERT_EQ(std::system((sign + options + " " + dir.file("id_ed25519.pub") +
                               " >/dev/null 2>&1 && mv " + dir.file("id_ed25519-cert.pub") + " " +
                               dir.file(file + ".tmp") + " && mv " + dir.file(file + ".tmp") + " " +
                               dir.file(file))
                                  .c_str()),
                  0);
    }
    ASSERT_EQ(
        std::system((sign + "-I stray " + dir.file("other.pub") + " >/dev/null 2>&1").c_str()), 0);
    fs::remove(dir.file("other.pub"));
    const ScanResult result = scan();
    ASSERT_EQ(result.keys.size(), 1u);
    const SSHKey& key = result.keys.front();
    EXPECT_EQ(key.name, "id_ed25519");
    ASSERT_EQ(key.certificates.size(), std::size(made));
    for (const KeyCertificate& certificate : key.certificates) {
        SCOPED_TRACE(certificate.path);
        KeyCertificate listed = listedCertificate(dir.file(fs::path(certificate.path).filename()));
        EXPECT_EQ(CertificateReader::validityText(certificate), listed.caType);
        listed.caType = certificate.caType;
        listed.validAfter = certificate.validAfter;
        listed.validBefore = certificate.validBefore;
        EXPECT_EQ(certificate, listed);
        EXPECT_EQ(certificate.caType, "ed25519");
    }
    EXPECT_EQ(result.cache.size(), 1u) << "certificates are read anew, not cached";
}

// A private key without its public file is listed as one, its facts read
// from the container or, for PEM in the clear, from ssh-keygen -y; a file
// that is not a private key is not.
TEST_F(KeyScannerTest, PrivateKeysWithoutTheirPublicFileAreListed) {
    const std::tuple<const char*, const char*, const char*> lone[] = {
        {"ed25519_locked", "", "container_locked"},
        {"rsa_open", "PEM", "pem_open"},
        {"rsa_locked", "PEM", "pem_locked"},
    };
    for (const auto& [source, format, name] : lone) {
        fs::copy_file(generatedKeys().file(source), dir.file(name));
        const std::string passphrase = std::string(name).ends_with("_locked") ? "pass phrase" : "";
        if (*format) {
            ASSERT_EQ(std::system(("/usr/bin/ssh-keygen -q -p -m PEM -P '" + passphrase + "' -N '" +
                                   passphrase + "' -f '" + dir.file(name) + "' >/dev/null")
                                      .c_str()),
                      0);
        }
    }
    writeFile(dir.file("notes.txt"), "-----BEGIN NOTES-----\nPRIVATE KEY? no\n");
    const ScanResult result = scan();
    ASSERT_EQ(result.keys.size(), std::size(lone));
    EXPECT_TRUE(result.cache.empty());
    for (const SSHKey& key : result.keys) {
        SCOPED_TRACE(key.name);
        EXPECT_TRUE(key.publicKeyMissing);
        EXPECT_EQ(key.hasPassphrase, key.name.ends_with("_locked"));
        EXPECT_EQ(key.type, key.name.starts_with("pem") ? "rsa" : "ed25519");
        // The tool reads neither a protected PEM key nor, without the
        // passphrase, its size.
        const bool told = key.name != "pem_locked";
        EXPECT_EQ(key.fingerprint, told ? printedFingerprint(dir.file(key.name)) : "unknown");
        EXPECT_EQ(key.bits, told ? printedBits(dir.file(key.name)) : std::nullopt);
        EXPECT_EQ(KeyScanner::findBaseName(dir.path(), key.id), key.name);
    }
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

} // namespace
} // namespace moorkeep::test
