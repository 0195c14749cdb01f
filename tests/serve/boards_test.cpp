// The server's settings: the boards, their secrets' hashes, and the secret
// command's edit of the file.
#include <gtest/gtest.h>

#include <string>

#include "serve/boards.h"

namespace {

TEST(Boards, ReadsTheServerAndEachBoard) {
  // The hash, not the clear secret, goes after "secret =", because a secret in the clear is
  // refused (see the next test); one hash serves both boards.
  const std::string hash = serve::HashSecret("s3cret");
  const auto reading = serve::ParseSettings(
      "# the door server\n"
      "listen = 0.0.0.0:2513\n"
      "hello seconds = 5\n"
      "board = NBBS\n"
      "name = Night Owl BBS\n"
      "secret = " + hash + "\n"
      "visits = 2\n"
      "charset = UTF-8\n"
      "pace = off\n"
      "minutes = 45\n"
      "display = reader\n"
      "\n"
      "board = dock\n"
      "secret = " + hash + "\n");
  // The streamed message is built only when the assertion fails, that is when problems has an
  // element, so front() is never taken on an empty list.
  ASSERT_TRUE(reading.problems.empty()) << reading.problems.front();
  const serve::Settings& settings = reading.settings;
  EXPECT_EQ(settings.address, "0.0.0.0");
  EXPECT_EQ(settings.port, 2513);
  EXPECT_EQ(settings.helloSeconds, 5);
  ASSERT_EQ(settings.boards.size(), 2u);
  const serve::Board& night = settings.boards[0];
  EXPECT_EQ(night.name, "Night Owl BBS");
  EXPECT_EQ(night.visits, 2);
  EXPECT_EQ(night.charset, host::Charset::Utf8);
  // "pace = off" is read as a set value of zero, unlike dock below, which leaves pace out and
  // keeps the optional empty.
  EXPECT_EQ(night.paceBps, 0);
  EXPECT_EQ(night.minutes, 45);
  EXPECT_TRUE(night.reader);
  // What a board leaves out is the server's default; its name is its tag.
  const serve::Board& dock = settings.boards[1];
  EXPECT_EQ(dock.name, "dock");
  // The charset and paceBps of a board are optionals, empty when its lines leave them out, so the
  // server's default can apply.
  EXPECT_FALSE(dock.charset.has_value());
  EXPECT_FALSE(dock.paceBps.has_value());
  EXPECT_FALSE(dock.reader);
  // Find hands back a pointer into settings.boards, so comparing it with &dock checks it is that
  // very entry and not a copy.
  EXPECT_EQ(settings.Find("DOCK"), &dock);  // tags match without regard to case
  // A tag that only starts with a board's tag finds nothing; the whole tag must match.
  EXPECT_EQ(settings.Find("DOCKS"), nullptr);
}

// Each case holds one fault, and the first problem must name the line it sits on; a board with no
// secret at all is blamed on its "board" line.
TEST(Boards, ABoardWithAProblemIsNotServedAndTheProblemSaysWhere) {
  const std::string good = "secret = " + serve::HashSecret("x") + "\n";
  struct Case {
    std::string text;
    const char* line;  // in the first problem
  } cases[] = {
      {"board = NBBS\nvisits = many\n" + good, "line 2"},
      {"board = NBBS\n", "line 1"},                                   // no secret
      {"board = NBBS\nsecret = s3cret\n", "line 2"},                  // a secret in the clear
      {"board = NBBS\nsecret = pbkdf2-sha256:1:00:00\n", "line 2"},   // too few rounds, no hash
      {"board = NBBS\n" + good + "charset = latin1\n", "line 3"},
      {"board = N\x1b[2J\n" + good, "line 1"},
      {"board = NBBS\n" + good + "board = nbbs\n" + good, "line 3"},  // twice
      {"board = NBBS\n" + good + "colour = red\n", "line 3"},
      {"board = NBBS\n" + good + "display = braille\n", "line 3"},
  };
  for (const Case& c : cases) {
    const auto reading = serve::ParseSettings(c.text);
    ASSERT_FALSE(reading.problems.empty()) << c.text;
    EXPECT_NE(reading.problems.front().find(c.line), std::string::npos) << reading.problems.front();
    // In the duplicate case the first NBBS is sound and may be served, so Find may return the
    // first board; in every other case the faulty board must not be found.
    const serve::Board* served = reading.settings.Find("NBBS");
    EXPECT_TRUE(served == nullptr || served == &reading.settings.boards.front()) << c.text;
    // A secret's value is never repeated in a message.
    for (const auto& problem : reading.problems) EXPECT_EQ(problem.find("s3cret"), std::string::npos);
  }
  // The first board with its problem is left out; the one after it is served.
  const auto reading = serve::ParseSettings("board = ONE\nvisits = 0\n" + good + "board = TWO\n" + good);
  EXPECT_EQ(reading.settings.Find("ONE"), nullptr);
  EXPECT_NE(reading.settings.Find("TWO"), nullptr);
}

TEST(Boards, ASecretMatchesOnlyItsOwnSaltedHash) {
  const std::string hash = serve::HashSecret("s3cret");
  EXPECT_EQ(hash.find("s3cret"), std::string::npos);
  // Two hashes of one secret differ, so each carries its own salt, and SecretMatches must take
  // that salt from the stored hash it is given.
  EXPECT_NE(hash, serve::HashSecret("s3cret"));  // salted
  EXPECT_TRUE(serve::SecretMatches("s3cret", hash));
  // Matching is exact: a shorter secret, a trailing space, another case or the empty secret all
  // fail.
  for (const char* wrong : {"", "s3cre", "s3cret ", "S3CRET"}) EXPECT_FALSE(serve::SecretMatches(wrong, hash)) << wrong;
  // The damaged hashes are the empty string, the clear secret itself, a hash cut by two
  // characters, and one whose text before the first ':' is replaced; none may match.
  for (const std::string& damaged : {std::string(), std::string("s3cret"), hash.substr(0, hash.size() - 2),
                                    "md5" + hash.substr(hash.find(':'))})
    EXPECT_FALSE(serve::SecretMatches("s3cret", damaged)) << damaged;
}

TEST(Boards, TheSecretCommandReplacesAddsOrAppends) {
  const std::string text =
      "listen = 127.0.0.1:5513\n"
      "board = NBBS\n"
      "name = Night\n"
      "secret = old\n"
      "board = DOCK\n"
      "name = Dock\n";
  // NBBS is found though asked for as "nbbs": its secret line is replaced in place, and the tag
  // stays as written.
  EXPECT_EQ(serve::WithSecret(text, "nbbs", "H"),
            "listen = 127.0.0.1:5513\nboard = NBBS\nname = Night\nsecret = H\nboard = DOCK\nname = Dock\n");
  // The size() - 12 cut drops the 12 characters of "name = Dock\n", so DOCK, which had no secret,
  // gets one right after its board line and before its name.
  EXPECT_EQ(serve::WithSecret(text, "DOCK", "H"), text.substr(0, text.size() - 12) + "secret = H\nname = Dock\n");
  // An unknown board is appended after a blank line with just its tag and secret.
  EXPECT_EQ(serve::WithSecret(text, "NEW", "H"), text + "\nboard = NEW\nsecret = H\n");
  // On empty text no blank line comes before the new board.
  EXPECT_EQ(serve::WithSecret("", "NEW", "H"), "board = NEW\nsecret = H\n");
}

}  // namespace
