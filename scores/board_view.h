// scores/board_view.h: what the scores say to the caller, drawn by each
// display mode: scores/boards_ansi.cpp, scores/boards_text.cpp,
// scores/boards_reader.cpp. Internal to the scores folder.
#pragma once
#include "console/door.h"

class BoardView {
 public:
  virtual ~BoardView() = default;
  // The ranked players after the clear; true when the caller stopped the list.
  virtual bool Scoreboard(Door& door) const = 0;
  // The caller's stats (the ANSI and text-only modes share theirs).
  virtual void Stats(Door& door) const;
  // Game over starts; played: a spin was made, the game screen may be up.
  virtual void GameOverBegins(Door&, bool /*played*/) const {}
  // While the scores are saved.
  virtual void Saving(Door& door) const;
  virtual void Saved(Door& door) const;
  // The question whether to see the board, up to the wait.
  virtual void ScoreboardQuestion(Door& door) const = 0;
};

const BoardView& BoardViewOf(const Door& door);
const BoardView& AnsiBoardView();
const BoardView& TextBoardView();
const BoardView& ReaderBoardView();

// The caller chose Stop at a paging prompt: the list ends here.
bool StopAfterRow(Door& door);
