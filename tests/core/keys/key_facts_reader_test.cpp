#include "keys/key_facts_reader.h"
#include "keys/key_protection.h"
#include "keys/key_scanner.h"
#include "keys/ssh_wire.h"
#include "support/key_files.h"
#include "support/temp_dir.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sstream>

namespace moorkeep::KeyFactsReader {

void PrintTo(const KeyFacts& facts, std::ostream* out) {
    *out << facts.type << " " << facts.bits << " " << facts.fingerprint << " '" << facts.comment
         << "'";
}

} // namespace moorkeep::KeyFactsReader

namespace moorkeep::test {
namespace {

using KeyFactsReader::KeyFacts;

// The first line `ssh-keygen -l` prints of the file parsed back into facts:
// "BITS FP COMMENT (TYPE)".
std::optional<KeyFacts> toolFacts(const std::string& path) {
    const std::string output = commandOutput("/usr/bin/ssh-keygen -l -f '" + path + "'");
    const std::string line = output.substr(0, output.find('\n') + 1);
    const std::size_t open = line.rfind(" (");
    if (line.empty() || open == std::string::npos)
        return std::nullopt;
    KeyFacts facts;
    std::istringstream fields(line.substr(0, open));
    fields >> facts.bits >> facts.fingerprint;
    std::getline(fields >> std::ws, facts.comment);
    if (facts.comment == "no comment")
        facts.comment.clear();
    for (char c : line.substr(open + 2, line.size() - open - 4))
        facts.type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return facts;
}

std::string wire(const std::string& bytes) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((bytes.size() >> shift) & 0xff);
    return out + bytes;
}

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// An OpenSSH private-key container around a public blob, its private half
// left as filler: enough for readers of the public half.
std::string container(const std::string& publicBlob, const std::string& cipher) {
    const std::string bytes = std::string("openssh-key-v1\0", 15) + wire(cipher) +
                              wire(cipher == "none" ? "none" : "bcrypt") + wire("") +
                              std::string("\0\0\0\1", 4) + wire(publicBlob) +
                              wire(std::string(64, 'x'));
    std::string text = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    const std::string encoded = base64(bytes);
    for (std::size_t at = 0; at < encoded.size(); at += 70)
        text += encoded.substr(at, 70) + "\n";
    return text + "-----END OPENSSH PRIVATE KEY-----\n";
}

class KeyFactsReaderTest : public testing::Test {
protected:
    TempDir dir;

    // Ours agrees with the tool on every fact, or gives nothing and the
    // scanner then takes the tool's word.
    void expectAgreesOrFallsBack(const std::string& name, const std::string& text) {
        SCOPED_TRACE(name);
        writeFile(dir.file(name + ".pub"), text);
        const auto tool = toolFacts(dir.file(name + ".pub"));
        const auto ours =
            KeyFactsReader::fromPublicText(text.substr(0, text.find_last_not_of("\n") + 1));
        if (ours) {
            EXPECT_EQ(ours, tool);
        }
        ScanResult scan = KeyScanner::scan(dir.path(), {});
        for (const SSHKey& key : scan.keys)
            if (key.name == name) {
                EXPECT_EQ(key.fingerprint, tool ? tool->fingerprint : "unknown");
                EXPECT_EQ(key.bits, tool ? std::optional(tool->bits) : std::nullopt);
            }
        std::filesystem::remove(dir.file(name + ".pub"));
    }
};

TEST_F(KeyFactsReaderTest, EveryKindAndFormatAgreesWithTheTool) {
    const char* kinds[] = {"rsa -b 1024",  "rsa -b 3072",  "dsa",    "ecdsa -b 256",
                           "ecdsa -b 384", "ecdsa -b 521", "ed25519"};
    int made = 0;
    for (const char* kind : kinds)
        for (const char* format : {"RFC4716", "PEM", "PKCS8"})
            for (const char* phrase : {"", "pass phrase"}) {
                const bool isContainer = std::string(format) == "RFC4716";
                if (!isContainer && std::string(kind) == "ed25519")
                    continue; // OpenSSH keeps Ed25519 in its own container only
                const std::string path = dir.file("k" + std::to_string(made++));
                SCOPED_TRACE(path + " " + kind + " " + format + " '" + phrase + "'");
                ASSERT_EQ(std::system(("/usr/bin/ssh-keygen -q -t " + std::string(kind) + " -m " +
                                       format + " -N '" + phrase + "' -C 'me@there x' -f " + path +
                                       " </dev/null")
                                          .c_str()),
                          0);
                const auto pub = KeyFactsReader::fromPublicText(
                    readFile(path + ".pub").substr(0, readFile(path + ".pub").size() - 1));
                ASSERT_TRUE(pub.has_value());
                EXPECT_EQ(pub, toolFacts(path + ".pub"));
                const std::string priv = readFile(path);
                EXPECT_EQ(KeyProtection::fromText(priv), *phrase != '\0');
                auto inContainer = KeyFactsReader::fromPrivateText(priv);
                EXPECT_EQ(inContainer.has_value(), isContainer);
                if (inContainer) {
                    EXPECT_EQ(inContainer->fingerprint, pub->fingerprint);
                }
                if (!*phrase) {
                    const std::string half = commandOutput("/usr/bin/ssh-keygen -y -f " + path);
                    // Only the container keeps a comment.
                    KeyFacts rebuilt = *pub;
                    rebuilt.comment = isContainer ? pub->comment : "";
                    EXPECT_EQ(KeyFactsReader::fromPublicText(half.substr(0, half.size() - 1)),
                              rebuilt);
                }
            }
}

// Security-key kinds cannot be made without the hardware: their public
// lines and containers are put together here from a real point.
TEST_F(KeyFactsReaderTest, SecurityKeyKindsAgreeWithTheToolInBothFiles) {
    ASSERT_EQ(std::system(("/usr/bin/ssh-keygen -q -t ecdsa -b 256 -N '' -f " + dir.file("ec") +
                           " </dev/null")
                              .c_str()),
              0);
    const std::string ecText = readFile(dir.file("ec.pub"));
    const std::string ecBlob = *keys::decodeBase64(ecText.substr(20, ecText.find(' ', 20) - 20));
    const std::string curveAndPoint = ecBlob.substr(4 + 19);
    const std::string skEcdsa = "sk-ecdsa-sha2-nistp256@openssh.com";
    const std::string skEd = "sk-ssh-ed25519@openssh.com";
    const std::pair<std::string, std::string> blobs[] = {
        {skEcdsa, wire(skEcdsa) + curveAndPoint + wire("ssh:")},
        {skEd, wire(skEd) + wire(std::string(32, '\7')) + wire("ssh:work")}};
    for (const auto& [name, blob] : blobs) {
        SCOPED_TRACE(name);
        const std::string line = name + " " + base64(blob) + " hw@desk";
        writeFile(dir.file("sk.pub"), line + "\n");
        EXPECT_EQ(KeyFactsReader::fromPublicText(line), toolFacts(dir.file("sk.pub")));
        EXPECT_EQ(KeyFactsReader::fromPublicText(line)->type,
                  name == skEd ? "ed25519-sk" : "ecdsa-sk");
        std::filesystem::remove(dir.file("sk.pub"));
        for (const char* cipher : {"none", "aes256-ctr"}) {
            writeFile(dir.file("lone"), container(blob, cipher));
            auto ours = KeyFactsReader::fromPrivateText(readFile(dir.file("lone")));
            auto tool = toolFacts(dir.file("lone"));
            ASSERT_TRUE(ours && tool);
            EXPECT_EQ(ours->fingerprint, tool->fingerprint);
            EXPECT_EQ(ours->bits, tool->bits);
            EXPECT_EQ(KeyProtection::fromText(readFile(dir.file("lone"))),
                      cipher != std::string("none"));
        }
    }
}

TEST_F(KeyFactsReaderTest, HostileFilesAgreeOrFallBackToTheTool) {
    ASSERT_EQ(std::system(("/usr/bin/ssh-keygen -q -t ed25519 -N '' -C c -f " + dir.file("good") +
                           " </dev/null")
                              .c_str()),
              0);
    const std::string good = readFile(dir.file("good.pub"));
    const std::size_t blobAt = good.find(' ') + 1, blobEnd = good.find(' ', blobAt);
    const std::string blob = *keys::decodeBase64(good.substr(blobAt, blobEnd - blobAt));
    auto withBlob = [&](const std::string& name, const std::string& bytes) {
        return name + " " + base64(bytes) + " c\n";
    };
    std::string bitFlipped = good, badPadding = good;
    bitFlipped[blobAt + 10] = '!';
    badPadding.insert(blobEnd, "=");
    const std::string smallRsa = wire("ssh-rsa") + wire("\1\0\1") + wire(std::string(96, '\x55'));
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", good.substr(0, blobAt + 30) + "\n"},
        {"cut_blob", withBlob("ssh-ed25519", blob.substr(0, blob.size() - 1))},
        {"trailing_bytes", withBlob("ssh-ed25519", blob + "x")},
        {"bad_character", bitFlipped},
        {"bad_padding", badPadding},
        {"renamed", "ssh-rsa" + good.substr(good.find(' '))},
        {"rsa_768", withBlob("ssh-rsa", smallRsa)},
        {"ecdsa_garbage",
         withBlob("ecdsa-sha2-nistp256", wire("ecdsa-sha2-nistp256") + wire("nistp256") +
                                             wire("\4" + std::string(64, '\1')))},
        {"binary", std::string("\0\1\2\xff\xfe ssh-ed25519", 17)},
        {"huge", "ssh-ed25519 " + std::string(70000, 'A') + "\n"},
        {"two_lines", good + good},
        {"comment_line", "# mine\n" + good},
        {"tabbed", "ssh-ed25519\t" + good.substr(blobAt)},
        {"no_comment", good.substr(0, blobEnd) + "\n"},
        {"hash_comment", good.substr(0, blobEnd) + " #x\n"},
        {"spaced", "ssh-ed25519   " + good.substr(blobAt, blobEnd - blobAt) + "   two  words\n"},
    };
    for (const auto& [name, text] : cases)
        expectAgreesOrFallsBack(name, text);
}

} // namespace
} // namespace moorkeep::test
