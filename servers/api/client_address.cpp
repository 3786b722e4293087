/*
 * Works out which address a request is counted under. Addresses and CIDR blocks are brought to one
 * 16-byte form, with IPv4 mapped into IPv6, so a single bitwise comparison serves both families.
 * ClientOf tests the peer against the configured blocks, then reads the headers in a fixed order
 * and stops at the first usable address. What a header names goes through HeaderAddress, which
 * strips quotes, brackets and port and returns the address in its standard spelling.
 */
#include "api/client_address.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>
#include <stdexcept>

namespace api {
namespace {

// The 16 bytes of an address (IPv4 mapped), or false when the text is none.
bool AddressBytes(std::string_view text, std::array<std::uint8_t, 16>& out) {
    boost::system::error_code ec;
    const auto a = boost::asio::ip::make_address(std::string(text), ec);
    if (ec) return false;
    out = a.is_v4() ? boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, a.to_v4()).to_bytes()
                    : a.to_v6().to_bytes();
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// An address as a header names it: "1.2.3.4", "1.2.3.4:5678", "[::1]:5678" or "::1" (also
// quoted, as Forwarded writes IPv6). "" when it is none.
std::string HeaderAddress(std::string_view text) {
    text = Trim(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (text.starts_with("[")) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return {};
        // For "[::1]:5678" the bracket closes at index 4, so the 3 characters "::1" are kept and
        // the port falls away.
        text = text.substr(1, close - 1);
    } else if (text.find(':') != text.rfind(':')) {
        // IPv6 without brackets: taken whole.
    } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        text = text.substr(0, colon);
    }
    std::array<std::uint8_t, 16> bytes{};
    // Words that are no address, such as "unknown", end here as "".
    if (!AddressBytes(text, bytes)) return {};
    boost::system::error_code ec;
    // Printing the parsed address gives different spellings one text: "0:0:0:0:0:0:0:1" becomes
    // "::1".
    return boost::asio::ip::make_address(std::string(text), ec).to_string();
}

}  // namespace

Cidr ParseCidr(std::string_view text) {
    Cidr c;
    const auto slash = text.find('/');
    // Without a slash the position is npos and the whole text is the address.
    const std::string_view address = text.substr(0, slash);
    if (!AddressBytes(address, c.bytes))
        throw std::invalid_argument("'" + std::string(text) + "' is not an address or CIDR");
    const bool v4 = address.find(':') == std::string_view::npos;
    c.prefix = 128;
    if (slash != std::string_view::npos) {
        const std::string_view bits = text.substr(slash + 1);
        int n = -1;
        const auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), n);
        // The number must fill the rest of the text: "/8x", "/" and "/-1" are refused, as is "/33"
        // on an IPv4 address.
        if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size() || n < 0 ||
            n > (v4 ? 32 : 128))
            throw std::invalid_argument("'" + std::string(text) + "' has a bad prefix length");
        c.prefix = v4 ? 96 + n : n;
    }
    return c;
}

TrustedProxies::TrustedProxies(const std::vector<std::string>& cidrs) {
    for (const auto& c : cidrs) cidrs_.push_back(ParseCidr(c));
}

bool TrustedProxies::Contains(std::string_view address) const {
    std::array<std::uint8_t, 16> bytes{};
    // An empty list or an unreadable address matches nothing.
    if (cidrs_.empty() || !AddressBytes(address, bytes)) return false;
    for (const Cidr& c : cidrs_) {
        int bits = c.prefix, i = 0;
        bool match = true;
        for (; bits >= 8; bits -= 8, ++i) match = match && bytes[i] == c.bytes[i];
        // With a prefix of 128 the index is now 16, past the array, so the masked comparison must
        // be skipped.
        if (bits > 0) {
            const auto mask = static_cast<std::uint8_t>(0xff << (8 - bits));
            match = match && (bytes[i] & mask) == (c.bytes[i] & mask);
        }
        if (match) return true;
    }
    return false;
}

std::string TrustedProxies::ClientOf(const std::string& peer, std::string_view forwardedFor,
                                     std::string_view forwarded, std::string_view realIp) const {
    if (!Contains(peer)) return peer;
    // The right end was added by the nearest proxy; left of the first untrusted hop the client
    // may have written anything.
    if (!forwardedFor.empty()) {
        std::string_view rest = forwardedFor;
        while (!rest.empty()) {
            const auto comma = rest.rfind(',');
            const std::string address =
                HeaderAddress(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
            // An unreadable hop ends the walk, because nothing left of it can be vouched for; the
            // next header is tried.
            if (address.empty()) break;
            if (!Contains(address)) return address;
        }
    }
    if (!forwarded.empty()) {
        // The last element's for= parameter (Forwarded: for=1.2.3.4;proto=https, for="[::1]").
        std::string_view rest = forwarded;
        while (!rest.empty()) {
            const auto comma = rest.rfind(',');
            std::string_view element = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
            std::string address;
            // Parameters may come in any order; those other than for= are passed over.
            while (!element.empty()) {
                const auto semi = element.find(';');
                const std::string_view pair = Trim(element.substr(0, semi));
                element = semi == std::string_view::npos ? std::string_view() : element.substr(semi + 1);
                if (pair.size() > 4 && (pair.substr(0, 4) == "for=" || pair.substr(0, 4) == "For=" ||
                                        pair.substr(0, 4) == "FOR="))
                    address = HeaderAddress(pair.substr(4));
            }
            if (address.empty()) break;
            if (!Contains(address)) return address;
        }
    }
    if (!realIp.empty()) {
        const std::string address = HeaderAddress(realIp);
        if (!address.empty()) return address;
    }
    // Reached when the headers are absent, unreadable or name nothing but trusted proxies.
    return peer;
}

}  // namespace api
