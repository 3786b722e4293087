// The request decoders read without JSON values: byte arrays, the FinalData body and the
// envelope, with the same verdicts a JSON parser would give.
#include "api/wire.h"
#include "crypto/crypt_util.h"

#include <gtest/gtest.h>

namespace api {
namespace {

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

std::string Body(const std::string& plain) {
    std::string array = "[";
    for (unsigned char c : game::CryptUtil::Encrypt(plain, kKey)) array += std::to_string(c) + ",";
    array.back() = ']';
    return "{\"Data\":" + array + "}";
}

TEST(ApiWire, ByteArraysAreReadStrictly) {
    EXPECT_EQ(ParseByteArray("[]"), std::string());
    EXPECT_EQ(ParseByteArray(" [ 72 , 105 ]\n"), std::string("Hi"));
    EXPECT_EQ(ParseByteArray("[0,255]"), std::string("\0\xff", 2));
    for (const char* bad : {"", "[", "[1,]", "[,1]", "[256]", "[01]", "[-1]", "[1.0]", "[1e2]", "[1 2]",
                            "[\"a\"]", "[1]x", "[1000]"}) {
        EXPECT_FALSE(ParseByteArray(bad).has_value()) << bad;
    }
    // Another key order or extra keys still open, through the JSON parser.
    EXPECT_EQ(SealedText(R"({"x":1, "Data":[65]})"), "A");
    EXPECT_THROW(SealedText(R"({"Data":[300]})"), BadRequest);
}

TEST(ApiWire, EnvelopesOpenWithTheirFieldsAndAMacPerSealing) {
    const std::string plain =
        R"({"AuthToken":"","GameSessionId":"s-1","EventName":"UpdateUser","EventTime":1766482200000,"EventID":7,)"
        R"("Data":[123,125],"Extra":{"nested":[1,{"a":"b"}]}})";
    const std::string body = Body(plain);
    const Envelope e = OpenEnvelope(body, kKey);
    EXPECT_EQ(e.gameSessionId, "s-1");
    EXPECT_EQ(e.eventName, "UpdateUser");
    EXPECT_EQ(e.eventTime, 1766482200000);
    EXPECT_EQ(e.eventId, 7);
    EXPECT_EQ(e.data, "{}");
    EXPECT_EQ(e.mac.size(), 64u);
    EXPECT_EQ(OpenEnvelope(body, kKey).mac, e.mac);
    EXPECT_NE(OpenEnvelope(Body(plain), kKey).mac, e.mac);  // sealed again: a new request

    for (const char* bad : {R"([1,2])", R"({"EventTime":"1"})", R"({"Data":[256]})", R"({"Data":[1,[2]]})",
                            R"({"EventName":3})", R"({"Data":"x"})", R"({"EventTime":1.5})", "{"}) {
        EXPECT_THROW(OpenEnvelope(Body(bad), kKey), BadRequest) << bad;
    }
}

}  // namespace
}  // namespace api
