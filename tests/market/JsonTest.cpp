/*
 * Checks the JSON reader in both directions. Well-formed text parses into a tree whose members can
 * be reached by name or path, with escapes, exponents and null kept. Text that is cut off,
 * trailing, loosely written, badly escaped or nested too deep gives no document at all.
 */
#include <Json.h>

#include <gtest/gtest.h>

#include <string>

namespace perennia {
namespace {

TEST(Json, MembersAreFoundByNameWhateverTheirOrderAndNesting)
{
    const auto document = ParseJson(R"( {"chart": {"result": [ {"meta": {"currency": "GBp",
        "regularMarketPrice": 2.3455e2, "gmtoffset": -14400}} ], "error": null},
        "text": "a\"b\\c\/d\u00e9\ud83d\ude00\n", "flags": [true, false, null] } )");
    ASSERT_TRUE(document);
    const JsonValue *result = document->At({"chart", "result"});
    ASSERT_TRUE(result && result->IsArray());
    ASSERT_EQ(result->Items().size(), 1u);
    const JsonValue &meta = *result->Items()[0].Find("meta");
    EXPECT_EQ(meta.Find("currency")->AsString(), "GBp");
    // The exponent form 2.3455e2 must come out as exactly 234.55.
    EXPECT_EQ(meta.Find("regularMarketPrice")->AsNumber(), 234.55);
    EXPECT_EQ(meta.Find("gmtoffset")->AsNumber(), -14400);
    EXPECT_EQ(meta.Find("currency")->AsNumber(), std::nullopt) << "a string is no number";
    EXPECT_EQ(document->At({"chart", "error"})->GetKind(), JsonValue::Kind::Null);
    EXPECT_EQ(document->Find("text")->AsString(), "a\"b\\c/d\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_EQ(document->Find("flags")->Items().size(), 3u);
    EXPECT_EQ(document->Find("missing"), nullptr);
    EXPECT_EQ(document->At({"text", "inside"}), nullptr) << "a string has no members";
}

TEST(Json, WhatIsNotWellFormedIsNoDocument)
{
    // 100 levels of nesting are rejected while 60 are accepted below, so the reader's depth limit
    // lies between those two.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    const char *const texts[] = {
        "",
        "<html><body>502 Bad Gateway</body></html>",
        R"({"rates":{"EUR":0.86866})",    // cut off
        R"({"rates":{"EUR":0.86866}} x)", // something after the document
        R"({"EUR":.5})",
        R"({"EUR":+1})",
        R"({"EUR":1,})",
        R"({'EUR':1})",
        R"(["\x"])",
        R"(["\ud83d\u0041"])", // a high surrogate without its low half
        deep.c_str(),
    };
    for (const char *text : texts)
        EXPECT_FALSE(ParseJson(text)) << text;
    EXPECT_TRUE(ParseJson(std::string(60, '[') + std::string(60, ']'))) << "answers nest far less than this";
}

} // namespace
} // namespace perennia
