// machine/screen.cpp: the game screen of the ANSI modes and its animations:
// the lever, the reel frames (in the ANSI and text modes) and the win flash;
// the round as the ANSI modes draw it.
#include <initializer_list>
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "machine/machine.h"
#include "machine/round_view.h"
#include "pc/pc.h"

namespace {

// Code page 437 shapes of the picture.
constexpr char kDarkShade = '\xB2';
constexpr char kVertical = '\xB3';
constexpr char kDoubleTopRight = '\xB8';
constexpr char kDoubleBottomRight = '\xBE';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleUpTee = '\xCF';
constexpr char kDoubleDownTee = '\xD1';
constexpr char kDoubleBottomLeft = '\xD4';
constexpr char kDoubleTopLeft = '\xD5';
constexpr char kFullBlock = '\xDB';
constexpr char kLowerHalf = '\xDC';
constexpr char kLeftHalf = '\xDD';
constexpr char kRightHalf = '\xDE';
constexpr char kUpperHalf = '\xDF';

constexpr int kLeverColumn = 67;
constexpr int kLightsRow = 7;
constexpr int kLightsCentre = 40;

struct Piece {
  std::string text;
  int color;
};

std::string Times(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}
std::string Times(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// One row of the picture: every piece without a line end, the row ended after the last.
void PrintRow(Door& door, std::initializer_list<Piece> pieces, bool endLine = true) {
  std::size_t left = pieces.size();
  for (const Piece& piece : pieces) {
    if (--left == 0 && endLine)
      Print(door, piece.text, piece.color);
    else
      PrintPiece(door, piece.text, piece.color);
  }
}

// Sends raw bytes to the caller as one burst through PrintLine.
void SendBurst(Door& door, std::string burst) {
  door.con.pendingPrefix = std::move(burst);
  door.con.outText.clear();
  door.con.noLineEnd = 1;
  PrintLine(door);
}

const std::string& ColorSequence(const Door& door, int color) {
  return door.con.colorTable.at(static_cast<std::size_t>(color >= 1 && color <= 15 ? color : 7));
}

std::string CursorTo(const Door& door, int row, int column) {
  return door.con.escPrefix + "[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The wait after one step of an animation: in local mode a tick when the
// step showed locally; for a caller as long as the caller's line takes to
// send the step (no time at all where a modem or nothing paces it).
void StepWait(Door& door, bool shownLocally) {
  if (!door.visit.localMode)
    pc::DelayTicks(0);
  else if (shownLocally)
    pc::DelayTicks(1);
}

void WriteLocal(Door& door, int row, int column, char c, int color) {
  pc::PlaceCursor(row, column);
  pc::WriteAtCursor(std::string(1, c), LocalAttribute(door, color), true);
}

void PrintTitle(Door& door) {
  constexpr std::string_view kTitle = "PROGRESSIVEJACKPOTTER!";
  constexpr int kColors[] = {12, 15, 14, 10, 14, 11, 13, 10, 15, 11, 15,
                             10, 14, 12, 13, 14, 11, 15, 11, 10, 12, 13};
  for (std::size_t i = 0; i < kTitle.size(); ++i) {
    std::string piece = i == 0 ? std::string(18, ' ') : std::string();
    piece += kTitle[i];
    piece += i == 10 ? "   " : " ";  // the words stand apart
    if (i + 1 == kTitle.size())
      Print(door, piece, kColors[i]);
    else
      PrintPiece(door, piece, kColors[i]);
  }
}

// The three rows of reel windows differ only in their line characters.
void PrintReelRow(Door& door, char left, char divider, char fill, char right) {
  std::string middle = std::string(" ") + left;
  for (int window = 1; window <= kReelCount; ++window) {
    middle += Times(fill, 8);
    middle += window < kReelCount ? divider : right;
  }
  PrintRow(door, {{Times(' ', 14) + kDarkShade, 3},
                  {middle, 2},
                  {std::string(" ") + kDarkShade, 3},
                  {Times(' ', 2) + kRightHalf, 11}});
}

void PrintFrameRow(Door& door) {
  PrintRow(door, {{Times(' ', 14) + kDarkShade, 3},
                  {Times(door.game.shadeMedium, 48), 12},
                  {std::string(1, kDarkShade), 3},
                  {Times(' ', 2) + kRightHalf, 11}});
}

}  // namespace

void DrawGameScreen(Door& door) {
  const std::string& medium = door.game.shadeMedium;
  ClearScreen(door, /*homeCursor=*/false);  // placed at once, below
  SendBurst(door, door.con.escPrefix + "[1;1H");

  PrintTitle(door);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  PrintRow(door, {{Times(' ', 32) + "Turn ", 6}, {"- ", 15}, {"    of ", 6}});
  PrintEmptyLine(door);
  PrintRow(door, {{Times(' ', 21) + Times(kLowerHalf, 37), 3}});
  PrintRow(door, {{Times(' ', 19) + medium + medium + Times(" " + medium, 19) + medium, 14}});
  PrintRow(door, {{Times(' ', 17) + Times(Times(door.game.shadeLight, 2) + " ", 15), 3}});
  PrintRow(door, {{Times(' ', 16) + kRightHalf, 14},
                  {Times(kUpperHalf, 44), 10},
                  {std::string(1, kLeftHalf), 14},
                  {Times(' ', 4) + kFullBlock, 7}});
  PrintFrameRow(door);
  PrintReelRow(door, kDoubleTopLeft, kDoubleDownTee, kDoubleHorizontal, kDoubleTopRight);
  PrintReelRow(door, kVertical, kVertical, ' ', kVertical);
  PrintReelRow(door, kDoubleBottomLeft, kDoubleUpTee, kDoubleHorizontal, kDoubleBottomRight);
  PrintFrameRow(door);
  PrintRow(door, {{Times(' ', 14) + medium, 6},
                  {"         [", 15},
                  {"B", 14},
                  {"]", 15},
                  {"ell On/Off", 11},
                  {"  [", 15},
                  {"R", 14},
                  {"]", 15},
                  {"edraw Screen         ", 11},
                  {medium, 6},
                  {Times(' ', 2) + kRightHalf, 11}});
  PrintRow(door, {{Times(' ', 14) + medium + Times(' ', 48) + medium, 6}, {Times(kFullBlock, 3), 11}});
  PrintRow(door, {{Times(' ', 14) + medium + Times(' ', 48) + medium, 6}});
  PrintRow(door, {{Times(' ', 14) + Times(medium, 50), 6}});
  PrintEmptyLine(door);
  PrintRow(door, {{"Total Winnings", 10}, {": ", 15}, {Times(' ', 27) + "Your Bankroll", 3}, {": ", 15}});
  PrintRow(door, {{"Total Losses", 12}, {"  : ", 15}}, false);
}

void PullLever(Door& door) {
  const std::string& esc = door.con.escPrefix;
  const bool local = door.visit.localScreenOn;
  // Each step: the local cell, the caller's bytes, then the step's wait.
  auto step = [&](int row, char c, int color, std::string burst) {
    if (local) WriteLocal(door, row, kLeverColumn, c, color);
    SendBurst(door, std::move(burst));
    StepWait(door, local);
  };
  for (int row = 9; row <= 13; ++row)
    step(row, ' ', 7, (row == 9 ? CursorTo(door, 9, kLeverColumn) : "") + " " + esc + "[B" + esc + "[D");
  step(14, kLowerHalf, 7, ColorSequence(door, 7) + kLowerHalf + ColorSequence(door, 11) + esc + "[D");
  for (int row = 14; row >= 10; --row) step(row, kRightHalf, 11, kRightHalf + esc + "[A" + esc + "[D");
  step(9, kFullBlock, 7, ColorSequence(door, 7) + kFullBlock);
}

void ShowFrame(Door& door, int frame, int symbol) {
  const int color = SymbolColor(symbol);
  const std::string backspaces = frame > 1 ? std::string(7, '\b') : std::string();
  const std::string name = PadRight(door.game.symbolNames.at(static_cast<std::size_t>(symbol)), 7);

  door.con.outColor = static_cast<std::int16_t>(color);
  if (door.visit.localScreenOn) pc::WriteAtCursor(backspaces + name, LocalAttribute(door, color), true);
  // Frame by frame, so that a line that paces its caller shows the reel turning.
  door.con.pendingPrefix += backspaces + ColorSequence(door, color) + name;
  SendBurst(door, std::move(door.con.pendingPrefix));
  StepWait(door, true);
}

void WinFlash(Door& door) {
  // Step 0 is the centre light; step i the pair 40 - 2i and 40 + 2i.
  auto stepColor = [](int step) { return step == 0 ? 15 : (step % 2 == 1 ? 9 : 11); };

  if (door.visit.localScreenOn) {
    for (const bool lit : {true, false}) {
      for (int step = 0; step <= 9; ++step) {
        const char c = lit ? kFullBlock : ' ';
        const int color = lit ? stepColor(step) : 7;
        WriteLocal(door, kLightsRow, kLightsCentre - 2 * step, c, color);
        if (step > 0) WriteLocal(door, kLightsRow, kLightsCentre + 2 * step, c, color);
        if (door.visit.localMode) FlashTick(door);
      }
    }
  }

  for (const bool lit : {true, false}) {
    for (int step = 0; step <= 9; ++step) {
      const char c = lit ? kFullBlock : ' ';
      std::string burst = door.game.bellText + CursorTo(door, kLightsRow, kLightsCentre - 2 * step) +
                          ColorSequence(door, lit ? stepColor(step) : 9) + c;
      if (step > 0) burst += door.con.escPrefix + "[" + std::to_string(4 * step - 1) + "C" + c;
      SendBurst(door, std::move(burst));
      StepWait(door, false);  // the local flash keeps its own ticks
    }
  }
  // The bursts' colours bypassed lastColor: colour 0 makes the next print send its own.
  PrintPiece(door, "", 0);
}

void FlashTick(Door& door) {
  if (door.game.bellOn)
    pc::SpeakerTone(800, 2);
  else
    pc::DelayTicks(1);
}

namespace {

constexpr const char* kBetKeysAnsi = "RrBb0123456789,";
const std::string kBlankBetField(15, ' ');
const std::string kBlankMessageLine(48, ' ');

// Puts the cursor back into the emptied bet field.
void ClearBetField(Door& door) {
  At(door, 16, 49, kBlankBetField, 10);
  MoveTo(door, 16, 49);
}

// The round on the game screen: every value in its field.
class AnsiRound final : public RoundView {
 public:
  void Begin(Door& door) const override {
    DrawGameScreen(door);
    door.con.redrawNeeded = false;
  }
  void Status(Door& door) const override {
    const auto& game = door.game;
    At(door, 20, 61, BankrollText(game.currentScore), 10);
    At(door, 4, 40, TurnText(game.turnNumber), 7);
    At(door, 4, 46, TurnText(game.turnLimit), 7);
    At(door, 16, 49, kBlankBetField, 10);
  }
  void BetPrompt(Door& door) const override {
    MoveTo(door, 16, 23);
    PlaceYourBet(door, kBetKeysAnsi);
  }
  void AnswerTaken(Door& door) const override { At(door, 17, 16, kBlankMessageLine, 10); }
  void BellToggled(Door& door) const override {
    At(door, 17, 16,
       door.game.bellOn ? "                 Bell is now On                 "
                        : "                 Bell is now Off                ",
       11);
  }
  void Redraw(Door& door) const override {
    DrawGameScreen(door);
    At(door, 20, 17, MoneyText(door.game.visitWinnings), 10);
    At(door, 21, 17, MoneyText(door.game.visitLosses), 12);
  }
  void RepeatedBet(Door& door) const override { At(door, 16, 49, AmountText(door.game.bet), 10); }
  void InvalidBet(Door& door) const override {
    MoveTo(door, 17, 22);
    PrintPiece(door, "      Invalid Bet, ", 12);
    Print(door, "Bet again!", 14);
    ClearBetField(door);
  }
  void TooMuch(Door& door) const override {
    MoveTo(door, 17, 22);
    PrintPiece(door, "You bet more ", 12);
    PrintPiece(door, "MONEY ", 10);
    Print(door, "than you have!!", 12);
    ClearBetField(door);
  }
  void SpinStarts(Door& door) const override { PullLever(door); }
  void ReelStarts(Door& door, int reel) const override { MoveTo(door, 12, 19 + 9 * (reel - 1)); }
  void ReelsStopped(Door&, const std::array<int, kReelCount>&) const override {}
  void SuperJackpot(Door& door, double amount) const override {
    MoveTo(door, 17, 16);
    SuperJackpotLetters(door);
    YouWinAmount(door, amount);
    for (int i = 0; i < 3; ++i) WinFlash(door);
    At(door, 20, 17, MoneyText(door.game.visitWinnings), 10);  // the new total at once
  }
  void Won(Door& door, double amount) const override {
    WinFlash(door);
    At(door, 17, 31, "You Won - $" + AmountText(amount), 10);
    At(door, 20, 17, MoneyText(door.game.visitWinnings), 10);
  }
  void Lost(Door& door, double amount) const override {
    At(door, 17, 31, "You Lost - $" + AmountText(amount), 12);
    At(door, 21, 17, MoneyText(door.game.visitLosses), 12);
  }
  void End(Door& door) const override { At(door, 20, 61, BankrollText(door.game.currentScore), 10); }
};

}  // namespace

const RoundView& AnsiRoundView() {
  static const AnsiRound view;
  return view;
}
