/*
 * Checks the text formats on both sides of a headless run: the script that goes in and the JSON
 * that comes out. parseScript turns text into a list of ScriptCommand, or into an error and a line
 * number with an empty list, and the first two tests cover those two outcomes. The last test pins
 * the exact text JsonWriter gives for numbers, nested values and strings, down to bytes that are
 * not UTF-8. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Script.h"
#include "play/JsonWriter.h"

namespace {

using Op = ScriptCommand::Op;

TEST(CliScript, ParsesEveryCommand) {
    const std::string text =
        "# a comment line\n"
        "\n"
        "wait 12\n"
        "wait 0\n"
        "wait-scene GameoverLayer 900   # trailing comment\n"
        "down 10 20.5\n"
        "move -3 4\n"
        "up 5 6\n"
        "tap 270 480\n"
        "drag 1 2 3 4 5\n"
        "tap-button fight1.png\n"
        "tap-button fr_set.png 2\n"
        "background\n"
        "foreground\n"
        "dump after the battle\n"
        "dump\n"
        "screenshot shots/one frame.png\n"
        "play pad 4000000000 9000\n"
        "quit\n";
    ScriptParse p = parseScript(text);
    ASSERT_TRUE(p.ok()) << p.error;
    ASSERT_EQ(p.commands.size(), 17u);
    EXPECT_EQ(p.commands[1].op, Op::Wait);
    EXPECT_EQ(p.commands[1].count, 0);
    std::vector<ScriptCommand> c = p.commands;
    // With "wait 0" taken out, c[i] is p.commands[i + 1] from index 1 on: quit is c[15] here but
    // p.commands[16].
    c.erase(c.begin() + 1);
    EXPECT_EQ(c[0].op, Op::Wait);
    EXPECT_EQ(c[0].count, 12);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].op, Op::WaitScene);
    EXPECT_EQ(c[1].text, "GameoverLayer");
    EXPECT_EQ(c[1].count, 900);
    EXPECT_EQ(c[2].op, Op::Down);
    EXPECT_FLOAT_EQ(c[2].y1, 20.5f);
    EXPECT_EQ(c[3].op, Op::Move);
    EXPECT_FLOAT_EQ(c[3].x1, -3.f);
    EXPECT_EQ(c[4].op, Op::Up);
    EXPECT_EQ(c[5].op, Op::Tap);
    EXPECT_EQ(c[6].op, Op::Drag);
    EXPECT_FLOAT_EQ(c[6].x2, 3.f);
    EXPECT_FLOAT_EQ(c[6].y2, 4.f);
    EXPECT_EQ(c[6].count, 5);
    EXPECT_EQ(c[7].op, Op::TapButton);
    EXPECT_EQ(c[7].text, "fight1.png");
    // A tap-button line without a number gets count 1.
    EXPECT_EQ(c[7].count, 1);
    EXPECT_EQ(c[8].count, 2);
    EXPECT_EQ(c[9].op, Op::Background);
    EXPECT_EQ(c[10].op, Op::Foreground);
    EXPECT_EQ(c[11].op, Op::Dump);
    // A dump label and a screenshot path run to the end of the line, spaces included.
    EXPECT_EQ(c[11].text, "after the battle");
    EXPECT_EQ(c[12].text, "");
    EXPECT_EQ(c[13].op, Op::Screenshot);
    EXPECT_EQ(c[13].text, "shots/one frame.png");
    EXPECT_EQ(c[14].op, Op::Play);
    EXPECT_EQ(c[14].text, "pad");
    EXPECT_EQ(c[14].seed, 4000000000u) << "a seed of any 32-bit value";
    EXPECT_EQ(c[14].count, 9000);
    EXPECT_EQ(c[15].op, Op::Quit);
    EXPECT_EQ(c[15].line, 19);

    // The same script saved with CRLF line ends reads the same, word for word.
    std::string crlf;
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ScriptParse q = parseScript(crlf);
    ASSERT_TRUE(q.ok()) << q.error;
    ASSERT_EQ(q.commands.size(), p.commands.size());
    for (size_t i = 0; i < p.commands.size(); ++i) {
        const ScriptCommand &a = p.commands[i], &b = q.commands[i];
        // Fields a command does not use are compared too, so they must hold the same value after
        // every parse.
        EXPECT_TRUE(a.op == b.op && a.line == b.line && a.count == b.count && a.text == b.text && a.x1 == b.x1 &&
                    a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.seed == b.seed)
            << "line " << a.line << ": '" << b.text << "'";
    }
}

TEST(CliScript, BadLineNamesItsNumberAndYieldsNothing) {
    // Zero is refused as a count here, though a plain wait accepts it. The seed 4294967296 is one
    // past the largest 32-bit value. Vertical tab and form feed neither separate words nor make a
    // line blank.
    const char* bad[] = {
        "jump 1 2",
        "wait",
        "wait x",
        "wait -1",
        "wait 1 2",
        "wait-scene Menu 5",
        "wait-scene MainScene 0",
        "wait-scene MainScene",
        "down 1",
        "tap 1 2 3",
        "move a b",
        "up 1 nan",
        "drag 1 2 3 4",
        "drag 1 2 3 4 0",
        "tap-button",
        "tap-button a b",
        "tap-button a 0",
        "background now",
        "quit 1",
        "screenshot",
        "play",
        "play feet 1 100",
        "play touch -1 100",
        "play touch 1 0",
        "play keys 4294967296 100",
        "play keys 1 100 2",
        "tap 1e9 0",
        "\v",
        "\f",
        " \v wait 1",
        "wait\v1",
    };
    for (const char* line : bad) {
        // The bad line is always the third, after a good command and a comment; that good command
        // must be dropped as well.
        ScriptParse p = parseScript(std::string("wait 1\n# fine\n") + line + "\nwait 2\n");
        EXPECT_FALSE(p.ok()) << line;
        EXPECT_EQ(p.errorLine, 3) << line;
        EXPECT_EQ(p.error.rfind("line 3: ", 0), 0u) << p.error;
        EXPECT_TRUE(p.commands.empty()) << line;
    }
}

TEST(CliJson, NumbersAndStringsHaveOneSpelling) {
    struct Case {
        double v;
        const char* text;
    };
    // Three decimals at most, with trailing zeros cut and no exponent; -0.0001 rounds to zero and
    // must lose its sign too.
    const Case cases[] = {{0, "0"},          {-0.0, "0"},    {5, "5"},           {0.5, "0.5"}, {1.0 / 3, "0.333"},
                          {2.0005, "2.001"}, {-0.0001, "0"}, {-12.25, "-12.25"}, {960, "960"}, {1e6, "1000000"}};
    for (const auto& c : cases) EXPECT_EQ(JsonWriter::formatNumber(c.v), c.text) << c.v;
    EXPECT_EQ(JsonWriter::formatNumber(0.1f), "0.1");  // a float widened keeps its short form

    JsonWriter j;
    // The array opened here stays open, so the empty object on the next line becomes its third
    // element.
    j.beginObject().key("a").value(1).key("s").value("q\"\\\n\x01").key("l").beginArray().value(true).null();
    j.beginObject().endObject().endArray().endObject();
    EXPECT_EQ(j.str(), "{\"a\":1,\"s\":\"q\\\"\\\\\\n\\u0001\",\"l\":[true,null,{}]}");

    // UTF-8 passes through whole; bytes that are not UTF-8 become U+FFFD, one for each.
    const std::string bad = "\xEF\xBF\xBD";
    EXPECT_EQ(JsonWriter::quote("失败 é"), "\"失败 é\"");
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_EQ(JsonWriter::quote("a\xff"
                                "b\xc3"),
              "\"a" + bad + "b" + bad + "\"");
    EXPECT_EQ(JsonWriter::quote("\xe4\xb8"), "\"" + bad + bad + "\"");            // cut short
    EXPECT_EQ(JsonWriter::quote("\xc0\xaf"), "\"" + bad + bad + "\"");            // overlong
    EXPECT_EQ(JsonWriter::quote("\xed\xa0\x80"), "\"" + bad + bad + bad + "\"");  // surrogate
}

}  // namespace
