// jpwatch's list: what it shows of a node that did not answer this time, and
// the socket folder on its own row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "watch/watch.h"

using host::watch::ListedNode;
using host::watch::NodeStatus;
using host::watch::Where;

namespace {

NodeStatus Playing(int node, std::int64_t bankroll) {
  return {"Jane Doe", node, 41, Where::Playing, bankroll, 3, -1, "socket", "CP437"};
}

}  // namespace

// A node in the middle of something long keeps its last answer; only a
// silence of kBusyAfterMs makes it busy, and one answer ends that.
TEST(JpwatchList, ANodeThatDoesNotAnswerKeepsItsLastAnswerUntilItIsSilentTooLong) {
  NodeMemory memory;
  struct Step {
    std::int64_t atMs;
    std::vector<ListedNode> asked;
    std::vector<ShownNode> shown;
  };
  const std::int64_t b = kBusyAfterMs;
  const std::vector<Step> steps = {
      {0, {{3, Playing(3, 500000), {}}, {5, std::nullopt, {}}}, {{3, Playing(3, 500000), false, {}}, {5, std::nullopt, false, {}}}},
      {2000, {{3, std::nullopt, {}}, {5, std::nullopt, {}}}, {{3, Playing(3, 500000), false, {}}, {5, std::nullopt, false, {}}}},
      {b - 1, {{3, std::nullopt, {}}, {5, std::nullopt, {}}}, {{3, Playing(3, 500000), false, {}}, {5, std::nullopt, false, {}}}},
      {b, {{3, std::nullopt, {}}, {5, std::nullopt, {}}}, {{3, Playing(3, 500000), true, {}}, {5, std::nullopt, true, {}}}},
      {b + 1000, {{3, Playing(3, 490000), {}}, {5, std::nullopt, {}}}, {{3, Playing(3, 490000), false, {}}, {5, std::nullopt, true, {}}}},
      // Node 3's socket went; a new visit there starts from nothing.
      {b + 2000, {{5, Playing(5, 1), {}}}, {{5, Playing(5, 1), false, {}}}},
      {b + 3000, {{3, std::nullopt, {}}, {5, std::nullopt, {}}}, {{3, std::nullopt, false, {}}, {5, Playing(5, 1), false, {}}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.atMs);
    const std::vector<ShownNode> shown = memory.Update(step.asked, step.atMs);
    ASSERT_EQ(shown.size(), step.shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].node, step.shown[i].node);
      EXPECT_EQ(shown[i].status, step.shown[i].status);
      EXPECT_EQ(shown[i].busy, step.shown[i].busy);
    }
  }
}

TEST(JpwatchList, LinesOfAPlayingASilentAndABusyNode) {
  EXPECT_EQ(NodeLine({3, Playing(3, 512000), false, {}}),
            "    3 Jane Doe            41 Playing: $512,000, turn 3    socket CP437        ");
  // Busy shows none of the facts, which are stale by then.
  EXPECT_EQ(NodeLine({3, Playing(3, 512000), true, {}}), "    3 (busy)" + std::string(66, ' '));
  EXPECT_EQ(NodeLine({4, std::nullopt, false, {}}), "    4 (waiting for its answer)" + std::string(48, ' '));
}

TEST(JpwatchList, TheSocketFolderIsShownWholeOrByItsEnd) {
  EXPECT_EQ(FolderText("/opt/bbs/doors/jackpotr/nodes", 74), "Sockets in /opt/bbs/doors/jackpotr/nodes");
  const std::string deep = "/srv/bbs/" + std::string(60, 'x') + "/doors/jackpotr/nodes";
  const std::string shown = FolderText(deep, 74);
  EXPECT_EQ(shown.size(), 74u);
  EXPECT_EQ(shown.substr(0, 14), "Sockets in ...");
  EXPECT_EQ(shown.substr(shown.size() - 21), "/doors/jackpotr/nodes");
  EXPECT_EQ(deep.substr(deep.size() - (74 - 14)), shown.substr(14));
}
