#include "keys/key_facts_reader.h"

#include "keys/ssh_wire.h"

#include <array>
#include <memory>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

namespace moorkeep::KeyFactsReader {
namespace {

using keys::WireReader;

constexpr std::string_view containerMagic{"openssh-key-v1\0", 15};
constexpr std::string_view privateBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view privateEnd = "-----END OPENSSH PRIVATE KEY-----";

struct Curve {
    std::string_view name;
    int nid;
    int bits;
};

constexpr std::array<Curve, 3> curves{{{"nistp256", NID_X9_62_prime256v1, 256},
                                       {"nistp384", NID_secp384r1, 384},
                                       {"nistp521", NID_secp521r1, 521}}};

const Curve* curveNamed(std::string_view name) {
    for (const Curve& curve : curves)
        if (curve.name == name)
            return &curve;
    return nullptr;
}

template <typename T, void (*Free)(T*)> struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Group = std::unique_ptr<EC_GROUP, Freer<EC_GROUP, EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, Freer<EC_POINT, EC_POINT_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;

// Making a group costs more than reading a point, so each thread keeps one
// of each curve; a group is only read once made.
const EC_GROUP* groupOf(const Curve& curve) {
    thread_local std::array<Group, curves.size()> groups;
    Group& group = groups[std::size_t(&curve - curves.data())];
    if (!group)
        group.reset(EC_GROUP_new_by_curve_name(curve.nid));
    return group.get();
}

// OpenSSH's own test of a public point (sshkey_ec_validate_public): an
// uncompressed point on the curve, in the group of its order, whose
// coordinates are neither tiny nor past the order. The NIST curves have
// cofactor 1, so every point on them is in that group: OpenSSH's scalar
// multiplication by the order, the costly part, cannot fail there and is
// left out.
bool isValidPoint(const Curve& curve, std::string_view octets) {
    if (octets.empty() || octets.front() != POINT_CONVERSION_UNCOMPRESSED)
        return false;
    const EC_GROUP* group = groupOf(curve);
    Point point(group ? EC_POINT_new(group) : nullptr);
    Number x(BN_new()), y(BN_new()), limit(BN_new());
    if (!point || !x || !y || !limit || !BN_is_one(EC_GROUP_get0_cofactor(group)))
        return false;
    const BIGNUM* order = EC_GROUP_get0_order(group);
    const auto* data = reinterpret_cast<const unsigned char*>(octets.data());
    if (EC_POINT_oct2point(group, point.get(), data, octets.size(), nullptr) != 1 ||
        EC_POINT_is_at_infinity(group, point.get()) ||
        EC_POINT_get_affine_coordinates(group, point.get(), x.get(), y.get(), nullptr) != 1)
        return false;
    const int half = BN_num_bits(order) / 2;
    if (BN_num_bits(x.get()) <= half || BN_num_bits(y.get()) <= half)
        return false;
    return BN_sub(limit.get(), order, BN_value_one()) == 1 && BN_cmp(x.get(), limit.get()) < 0 &&
           BN_cmp(y.get(), limit.get()) < 0;
}

// A string OpenSSH reads as a C string: no NUL inside.
bool isCString(std::optional<std::string_view> text) {
    return text && text->find('\0') == std::string_view::npos;
}

std::optional<int> ecdsaBits(WireReader& reader, std::string_view curveName, bool securityKey) {
    const Curve* curve = curveNamed(curveName);
    auto named = reader.string();
    auto point = named ? reader.string() : std::nullopt;
    if (!curve || !point || *named != curveName || !isValidPoint(*curve, *point))
        return std::nullopt;
    if (securityKey && !isCString(reader.string()))
        return std::nullopt;
    return curve->bits;
}

std::optional<int> ed25519Bits(WireReader& reader, bool securityKey) {
    auto key = reader.string();
    if (!key || key->size() != 32 || (securityKey && !isCString(reader.string())))
        return std::nullopt;
    return 256;
}

// OpenSSH refuses RSA moduli under 1024 bits.
std::optional<int> rsaBits(WireReader& reader) {
    auto exponent = reader.mpintBits();
    auto modulus = exponent ? reader.mpintBits() : std::nullopt;
    if (!modulus || *modulus < 1024)
        return std::nullopt;
    return modulus;
}

std::optional<int> dsaBits(WireReader& reader) {
    auto prime = reader.mpintBits();
    if (!prime || !reader.mpintBits() || !reader.mpintBits() || !reader.mpintBits())
        return std::nullopt;
    return prime;
}

struct Kind {
    std::string_view type;
    std::optional<int> bits;
};

Kind readKind(WireReader& reader, std::string_view name) {
    constexpr std::string_view ecdsa = "ecdsa-sha2-";
    constexpr std::string_view skEcdsa = "sk-ecdsa-sha2-";
    constexpr std::string_view skSuffix = "@openssh.com";
    if (name == "ssh-ed25519")
        return {"ed25519", ed25519Bits(reader, false)};
    if (name == "sk-ssh-ed25519@openssh.com")
        return {"ed25519-sk", ed25519Bits(reader, true)};
    if (name == "ssh-rsa")
        return {"rsa", rsaBits(reader)};
    if (name == "ssh-dss")
        return {"dsa", dsaBits(reader)};
    if (name.starts_with(ecdsa))
        return {"ecdsa", ecdsaBits(reader, name.substr(ecdsa.size()), false)};
    // Security keys come on one curve only.
    if (name == std::string(skEcdsa) + "nistp256" + std::string(skSuffix))
        return {"ecdsa-sk", ecdsaBits(reader, "nistp256", true)};
    return {"", std::nullopt};
}

} // namespace

std::optional<KeyFacts> fromBlob(std::string_view blob, std::string_view name) {
    WireReader reader(blob);
    auto named = reader.string();
    if (!named || *named != name)
        return std::nullopt;
    Kind kind = readKind(reader, name);
    if (!kind.bits || !reader.atEnd())
        return std::nullopt;
    return KeyFacts{std::string(kind.type), *kind.bits, keys::sha256Fingerprint(blob), {}};
}

std::optional<KeyFacts> fromPublicText(std::string_view text) {
    // ssh-keygen -l reads a file naming a private key as one, and every key
    // line of a longer file: the tool tells those.
    // A tab may end the kind's name differently for OpenSSH: the tool tells.
    if (text.find_first_of("\n\r\t") != std::string_view::npos ||
        text.find("PRIVATE KEY") != std::string_view::npos)
        return std::nullopt;
    auto blank = [](char c) { return c == ' '; };
    auto nextPiece = [&](std::string_view& rest) {
        std::size_t start = 0;
        while (start < rest.size() && blank(rest[start]))
            ++start;
        std::size_t end = start;
        while (end < rest.size() && !blank(rest[end]))
            ++end;
        std::string_view piece = rest.substr(start, end - start);
        rest.remove_prefix(end);
        return piece;
    };
    std::string_view rest = text;
    const std::string_view name = nextPiece(rest);
    const std::string_view encoded = nextPiece(rest);
    auto blob = keys::decodeBase64(encoded);
    auto facts = blob ? fromBlob(*blob, name) : std::nullopt;
    if (!facts)
        return std::nullopt;
    while (!rest.empty() && blank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && blank(rest.back()))
        rest.remove_suffix(1);
    // ssh-keygen takes a trailing "#..." for no comment.
    if (!rest.starts_with('#'))
        facts->comment = std::string(rest);
    return facts;
}

std::optional<KeyFacts> fromPrivateText(std::string_view text) {
    const std::size_t begin = text.find(privateBegin);
    const std::size_t end = text.find(privateEnd);
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin)
        return std::nullopt;
    std::string encoded;
    for (char c : text.substr(begin + privateBegin.size(), end - begin - privateBegin.size()))
        if (c != '\n' && c != '\r')
            encoded += c;
    auto bytes = keys::decodeBase64(encoded);
    if (!bytes || !bytes->starts_with(containerMagic))
        return std::nullopt;
    WireReader reader(std::string_view(*bytes).substr(containerMagic.size()));
    if (!reader.skip(3) || reader.u32() != 1u)
        return std::nullopt;
    auto blob = reader.string();
    WireReader named(blob.value_or(""));
    auto name = named.string();
    return name ? fromBlob(*blob, *name) : std::nullopt;
}

} // namespace moorkeep::KeyFactsReader
