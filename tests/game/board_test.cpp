/*
 * Tests the board rules through the globals the game shares with them: the size and rule settings,
 * the `board` and `cellRects` arrays, `previewCell`, `currentPlayer` and `gameOver`.
 * `BoardTest::startGame` sets the settings, allocates, lays a pitch grid of rectangles over the
 * cells and resets. After that, `applyTouch` with pressed true shows a preview and with pressed
 * false places a mark; its result says whether the board changed. Fixed cases cover wins, misses,
 * gravity, full boards and allocation. A model-based test then plays random samples and checks
 * each step against rules worked out again from snapshots taken before and after.
 */
#include "game/board.h"
#include "game/board_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each cell owns a pitch x pitch square; its rectangle leaves a gap of two pixels to the next.
constexpr int pitch = 10;

// Pixel 5 of the cell's square, inside its rectangle from 2 to 7: column 3 gives 35, within
// 32..37.
int centreOf(int column) { return column * pitch + 5; }

// Inclusive bounds, so cell 1 covers 12..17 and the pixels 18..21 hit no cell before cell 2 starts
// at 22.
CellRect gridRect(int x, int y) { return {x * pitch + 2, y * pitch + 2, x * pitch + 7, y * pitch + 7}; }

struct Cell {
  int x;
  int y;
};

using Rows = std::vector<std::string>;

// One text per row: '.' empty, 'X' and 'O' full-size marks, 'x' and 'o' previews or dimmed marks.
Rows picture(const std::vector<CellState>& cells, int across) {
  Rows rows;
  // Each step of `across` starts one row, so `cells` must hold a whole number of rows.
  for (size_t i = 0; i < cells.size(); i += across) {
    std::string row;
    // Indexed by the `CellState` value: Empty 0, X 1, O 2, PreviewX 3, PreviewO 4, the same order
    // that `ownerOf` and `previewViolation` count on.
    for (int x = 0; x < across; ++x) row += ".XOxo"[static_cast<int>(cells[i + x])];
    rows.push_back(row);
  }
  return rows;
}

// A copy of the game's array, so a snapshot keeps the board as it was when taken.
std::vector<CellState> currentCells() { return std::vector<CellState>(board, board + cellsAcross * cellsDown); }

class BoardTest : public ::testing::Test {
 protected:
  // The settings are set first because `allocateBoard` sizes both arrays from them. The rectangles
  // can only be written once the arrays exist.
  void startGame(int across, int down, int needed, bool drop) {
    cellsAcross = across;
    cellsDown = down;
    neededToWin = needed;
    gravity = drop;
    ASSERT_TRUE(allocateBoard());
    for (int y = 0; y < down; ++y) {
      for (int x = 0; x < across; ++x) cellRects[x + y * across] = gridRect(x, y);
    }
    resetGame();
  }

  // Touches the centre of cell (x, y); the result is true only when the board changed.
  static bool press(int x, int y) { return applyTouch(centreOf(x), centreOf(y), true); }
  static bool release(int x, int y) { return applyTouch(centreOf(x), centreOf(y), false); }

  // Releases on each cell in turn; each must place a mark, and only the last may end the game.
  static void play(const std::vector<Cell>& moves) {
    for (size_t m = 0; m < moves.size(); ++m) {
      ASSERT_FALSE(gameOver) << "before move " << m;
      ASSERT_TRUE(release(moves[m].x, moves[m].y)) << "move " << m;
    }
  }

  static Rows rows() { return picture(currentCells(), cellsAcross); }
  static CellState at(int x, int y) { return board[x + y * cellsAcross]; }
};

// X takes (0,0), (1,1) and (2,2) for the falling diagonal. The O marks dim to 'o', and O, the
// player after X, starts the next game.
TEST_F(BoardTest, DiagonalWinDimsTheOtherMarksAndTheNextGameStartsWithO) {
  startGame(3, 3, 3, false);
  play({{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 2}});
  EXPECT_TRUE(gameOver);
  EXPECT_EQ(rows(), (Rows{"Xoo", ".X.", "..X"}));
  EXPECT_EQ(currentPlayer, 1);
  EXPECT_EQ(previewCell, -1);

  EXPECT_FALSE(press(1, 2));
  EXPECT_FALSE(press(0, 0));
  EXPECT_EQ(rows(), (Rows{"Xoo", ".X.", "..X"}));

  EXPECT_TRUE(applyTouch(-500, 900, false));  // anywhere, even off the board
  EXPECT_FALSE(gameOver);
  EXPECT_EQ(rows(), (Rows{"...", "...", "..."}));
  EXPECT_EQ(currentPlayer, 1);

  EXPECT_TRUE(press(1, 1));
  EXPECT_EQ(at(1, 1), CellState::PreviewO);
  EXPECT_TRUE(release(1, 1));
  EXPECT_EQ(at(1, 1), CellState::O);
}

// With gravity only x picks the column, within the span of that column's top rectangle. Each mark
// falls to the lowest free row, so the marks go to rows 5, 4, 3, 2 in turn.
TEST_F(BoardTest, GravityDropsAnywhereInTheColumnSpan) {
  startGame(7, 6, 4, true);
  EXPECT_TRUE(release(3, 0));  // on the top cell's own rectangle
  EXPECT_EQ(at(3, 5), CellState::X);
  EXPECT_TRUE(applyTouch(centreOf(3), 1000, false));  // below the board
  EXPECT_EQ(at(3, 4), CellState::O);
  EXPECT_TRUE(applyTouch(3 * pitch + 2, -40, false));  // left edge, above the board
  EXPECT_EQ(at(3, 3), CellState::X);
  EXPECT_TRUE(applyTouch(3 * pitch + 7, 2 * pitch + 9, false));  // right edge, between two rows
  EXPECT_EQ(at(3, 2), CellState::O);
  EXPECT_EQ(rows(), (Rows{".......", ".......", "...O...", "...X...", "...O...", "...X..."}));
}

// A second press in the same column leaves the preview where it is and returns false. A press in
// another column moves the preview, and a release places in the column under it.
TEST_F(BoardTest, GravityPreviewFollowsTheColumn) {
  startGame(7, 6, 4, true);
  EXPECT_TRUE(press(3, 0));
  EXPECT_EQ(at(3, 5), CellState::PreviewX);
  EXPECT_EQ(previewCell, 3 + 5 * 7);
  EXPECT_FALSE(press(3, 2));
  EXPECT_FALSE(applyTouch(centreOf(3), 1000, true));

  EXPECT_TRUE(press(4, 0));
  EXPECT_EQ(at(3, 5), CellState::Empty);
  EXPECT_EQ(at(4, 5), CellState::PreviewX);

  EXPECT_TRUE(release(4, 1));
  EXPECT_EQ(at(4, 5), CellState::X);
  EXPECT_EQ(previewCell, -1);
  EXPECT_TRUE(press(4, 5));
  EXPECT_EQ(at(4, 4), CellState::PreviewO);  // O's preview lands on top of X's mark
}

// The preview at (0,0) is only shown; the release on (2,1) puts X there and empties (0,0).
TEST_F(BoardTest, ReleaseOnAnotherCellPlacesThereAndClearsThePreview) {
  startGame(3, 3, 3, false);
  EXPECT_TRUE(press(0, 0));
  EXPECT_FALSE(press(0, 0));
  EXPECT_EQ(rows(), (Rows{"x..", "...", "..."}));
  EXPECT_TRUE(release(2, 1));
  EXPECT_EQ(rows(), (Rows{"...", "..X", "..."}));
  EXPECT_EQ(previewCell, -1);
  EXPECT_EQ(currentPlayer, 1);

  EXPECT_TRUE(press(1, 1));
  EXPECT_TRUE(release(1, 1));
  EXPECT_EQ(rows(), (Rows{"...", ".OX", "..."}));
  EXPECT_EQ(currentPlayer, 0);
}

// Points that hit no cell: a press there removes the preview, a release places nothing.
struct MissCase {
  const char* name;
  bool gravity;
  std::vector<Cell> setup;
  int x;
  int y;
};

TEST_F(BoardTest, MissesRemoveThePreviewAndPlaceNothing) {
  const MissCase cases[] = {
      {"gap between two cells", false, {}, 1 * pitch + 9, centreOf(1)},
      {"gap between two rows", false, {}, centreOf(1), 1 * pitch + 8},
      {"left of the board", false, {}, -1, centreOf(0)},
      {"below the board", false, {}, centreOf(0), 3 * pitch + 3},
      {"occupied cell", false, {{0, 0}, {1, 0}}, centreOf(1), centreOf(0)},
      {"gap between two columns", true, {}, 1 * pitch + 1, centreOf(1)},
      {"right of the board", true, {}, 3 * pitch + 3, centreOf(1)},
      {"full column", true, {{0, 0}, {0, 0}, {0, 0}}, centreOf(0), centreOf(0)},
  };
  for (const MissCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A line of 0 never wins, so the setup moves cannot end the game.
    startGame(3, 3, 0, c.gravity);
    play(c.setup);
    const Rows placed = rows();
    const int player = currentPlayer;

    // With no preview a miss changes nothing, so it returns false. With a preview at (2,2) the
    // same miss clears it, returns true, and places nothing or passes the turn.
    EXPECT_FALSE(applyTouch(c.x, c.y, true));
    EXPECT_FALSE(applyTouch(c.x, c.y, false));
    ASSERT_TRUE(press(2, 2));
    EXPECT_TRUE(applyTouch(c.x, c.y, true));
    EXPECT_EQ(previewCell, -1);
    EXPECT_EQ(rows(), placed);
    ASSERT_TRUE(press(2, 2));
    EXPECT_TRUE(applyTouch(c.x, c.y, false));
    EXPECT_EQ(previewCell, -1);
    EXPECT_EQ(rows(), placed);
    EXPECT_EQ(currentPlayer, player);
  }
}

struct WinCase {
  const char* name;
  int across;
  int down;
  int needed;
  std::vector<Cell> moves;
  Rows expected;
};

// A placed mark that makes a run longer than needed keeps only the first needed cells in scan
// order at full size, and the other marks dim. Row 0 of the second case, XXXX with three needed,
// keeps XXX and dims the fourth to 'x'.
TEST_F(BoardTest, WinningRunKeepsItsFirstCellsAtFullSize) {
  const WinCase cases[] = {
      {"a filled gap completes exactly the line",
       4,
       2,
       4,
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {3, 0}, {3, 1}, {2, 0}},
       {"XXXX", "oo.o"}},
      {"a longer row keeps its leftmost cells",
       4,
       4,
       3,
       {{0, 0}, {0, 2}, {1, 0}, {2, 2}, {3, 0}, {3, 3}, {2, 0}},
       {"XXXx", "....", "o.o.", "...o"}},
      {"a longer rising diagonal keeps its topmost cells",
       4,
       4,
       3,
       {{0, 3}, {0, 0}, {1, 2}, {1, 0}, {3, 0}, {3, 3}, {2, 1}},
       {"oo.X", "..X.", ".X..", "x..o"}},
      {"the row from a cell outranks the column from it",
       3,
       3,
       3,
       {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 1}, {2, 2}, {0, 2}, {1, 2}, {0, 0}},
       {"XXX", "xoo", "xoo"}},
      {"an earlier cell outranks a later one",
       3,
       3,
       3,
       {{1, 0}, {0, 0}, {1, 2}, {2, 0}, {0, 1}, {0, 2}, {2, 1}, {2, 2}, {1, 1}},
       {"oXo", "xXx", "oXo"}},
      {"one in a line wins with the first mark", 2, 2, 1, {{1, 1}}, {"..", ".X"}},
      {"of two diagonals from one cell the falling one outranks the rising one",
       3,
       5,
       3,
       {{2, 0}, {0, 0}, {1, 1}, {1, 0}, {1, 3}, {2, 2}, {2, 4}, {0, 4}, {0, 2}},
       {"oox", ".x.", "X.o", ".X.", "o.X"}},
  };
  for (const WinCase& c : cases) {
    SCOPED_TRACE(c.name);
    startGame(c.across, c.down, c.needed, false);
    play(c.moves);
    EXPECT_TRUE(gameOver);
    EXPECT_EQ(rows(), c.expected);
  }
}

// Nine moves with no line: the game ends with every mark at full size, and it is O's turn because
// X moved last. A press does nothing; a release anywhere, even on a full cell, restarts.
TEST_F(BoardTest, FullBoardWithoutLineEndsTheGameAsItIs) {
  startGame(3, 3, 3, false);
  play({{0, 0}, {1, 0}, {2, 0}, {1, 1}, {0, 1}, {2, 1}, {1, 2}, {0, 2}, {2, 2}});
  EXPECT_TRUE(gameOver);
  EXPECT_EQ(rows(), (Rows{"XOX", "XOO", "OXX"}));
  EXPECT_EQ(currentPlayer, 1);

  EXPECT_FALSE(press(1, 1));
  EXPECT_FALSE(applyTouch(-5, -5, true));
  EXPECT_EQ(rows(), (Rows{"XOX", "XOO", "OXX"}));
  EXPECT_TRUE(release(1, 1));
  EXPECT_FALSE(gameOver);
  EXPECT_EQ(rows(), (Rows{"...", "...", "..."}));
}

// A length of 0, -1, or 4 on a 3 x 3 board cannot form a line, so only the ninth mark ends the
// game, and no mark dims.
TEST_F(BoardTest, UnreachableLineLengthEndsOnlyWithAFullBoard) {
  for (const int needed : {0, -1, 4}) {
    SCOPED_TRACE(needed);
    startGame(3, 3, needed, false);
    play({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}});
    EXPECT_TRUE(gameOver);
    EXPECT_EQ(rows(), (Rows{"XOX", "OXO", "XOX"}));
  }
}

// Rows of preview values sit in place of marks, yet `checkGameOver` counts no line from them.
TEST_F(BoardTest, PreviewValuesNeverFormALine) {
  startGame(3, 3, 3, false);
  board[0] = board[1] = board[2] = CellState::PreviewX;
  board[3] = board[4] = board[5] = CellState::PreviewO;
  checkGameOver();
  EXPECT_FALSE(gameOver);
  EXPECT_EQ(rows(), (Rows{"xxx", "ooo", "..."}));
}

// X at (0,0) becomes 'x', O at (1,0) becomes 'o', and the pending preview at (2,1) becomes empty.
TEST_F(BoardTest, DimBoardDropsPreviewsAndHalvesMarks) {
  startGame(3, 2, 3, false);
  play({{0, 0}, {1, 0}});
  ASSERT_TRUE(press(2, 1));
  dimBoard();
  EXPECT_EQ(rows(), (Rows{"xo.", "..."}));
}

// A layout of zero-sized cells puts every rectangle on the same pixel: still one cell per tap.
TEST_F(BoardTest, OverlappingRectanglesTakeOnlyTheFirstCell) {
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "gravity" : "no gravity");
    startGame(3, 2, 0, drop);
    // Every rectangle becomes the single pixel (0,0). Without gravity cell 0 is hit; with gravity
    // column 0 is chosen, and its lowest row, cell 3.
    for (int i = 0; i < 6; ++i) cellRects[i] = {0, 0, 0, 0};
    EXPECT_TRUE(applyTouch(0, 0, true));
    EXPECT_EQ(rows(), drop ? (Rows{"...", "x.."}) : (Rows{"x..", "..."}));
    EXPECT_TRUE(applyTouch(0, 0, false));
    EXPECT_EQ(rows(), drop ? (Rows{"...", "X.."}) : (Rows{"X..", "..."}));
    EXPECT_EQ(currentPlayer, 1);
  }
}

// Non-positive sizes are refused, and so are products past the int range: INT_MAX x 2 and 65536 x
// 65536 (2^32) overflow.
TEST(AllocateBoardTest, RefusesBoardsThatCannotBePlayed) {
  struct Size {
    int across;
    int down;
    bool playable;
  };
  const Size sizes[] = {
      {3, 3, true},        {1, 1, true},          {1, 300, true},
      {0, 3, false},       {3, 0, false},         {-2, -2, false},
      {INT_MAX, 2, false}, {65536, 65536, false}, {INT_MAX, INT_MAX, false},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.across) + " x " + std::to_string(s.down));
    // A 2 x 2 board with a mark and a rectangle set before each size shows that the new arrays
    // start empty and zeroed, and that a refused size leaves both pointers null.
    cellsAcross = 2;
    cellsDown = 2;
    ASSERT_TRUE(allocateBoard());
    board[3] = CellState::O;
    cellRects[3] = {1, 2, 3, 4};

    cellsAcross = s.across;
    cellsDown = s.down;
    ASSERT_EQ(allocateBoard(), s.playable);
    if (!s.playable) {
      EXPECT_EQ(board, nullptr);
      EXPECT_EQ(cellRects, nullptr);
      continue;
    }
    for (int i = 0; i < s.across * s.down; ++i) {
      EXPECT_EQ(board[i], CellState::Empty);
      EXPECT_EQ(cellRects[i].left | cellRects[i].top | cellRects[i].right | cellRects[i].bottom, 0);
    }
  }
}

// Model-based check: random samples on random boards, with the invariants of the rules checked
// against an independent reading of the board after every sample.

struct Sample {
  int x;
  int y;
  bool pressed;
};

// The shared state copied just before or just after one `applyTouch` call.
struct Snapshot {
  std::vector<CellState> cells;
  int preview;
  int player;
  bool over;
};

Snapshot takeSnapshot() { return {currentCells(), previewCell, currentPlayer, gameOver}; }

// The player (1 for X, 2 for O) whose placed mark a cell holds, 0 for none. Once the game is
// over the half-size values are dimmed marks; before that they are previews.
int ownerOf(CellState s, bool over) {
  if (s == CellState::X || s == CellState::O) return static_cast<int>(s);
  if (over && (s == CellState::PreviewX || s == CellState::PreviewO)) return static_cast<int>(s) - 2;
  return 0;
}

// Any straight line of neededToWin equal X or O values, in any of the eight directions.
bool hasLine(const std::vector<CellState>& cells) {
  // A length below 1 makes no line. With a length of 1 the inner loop never runs, so any mark is a
  // line. Positions are computed in 64 bits.
  if (neededToWin < 1) return false;
  for (int y = 0; y < cellsDown; ++y) {
    for (int x = 0; x < cellsAcross; ++x) {
      const CellState c = cells[x + y * cellsAcross];
      if (c != CellState::X && c != CellState::O) continue;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0) continue;
          int m = 1;
          for (; m < neededToWin; ++m) {
            const int64_t px = x + int64_t(m) * dx;
            const int64_t py = y + int64_t(m) * dy;
            if (px < 0 || px >= cellsAcross || py < 0 || py >= cellsDown) break;
            if (cells[px + py * cellsAcross] != c) break;
          }
          if (m == neededToWin) return true;
        }
      }
    }
  }
  return false;
}

bool contains(const CellRect& r, int x, int y) { return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom; }

// The free cell the sample should reach on the board before it, or -1.
int expectedHit(const Snapshot& before, const Sample& s) {
  for (int x = 0; x < cellsAcross; ++x) {
    int landing = -1;
    for (int y = 0; y < cellsDown; ++y) {
      const int i = x + y * cellsAcross;
      if (ownerOf(before.cells[i], false) != 0) continue;
      if (!gravity && contains(cellRects[i], s.x, s.y)) return i;
      landing = i;
    }
    const CellRect& span = cellRects[x];
    if (gravity && landing != -1 && span.left <= s.x && s.x <= span.right) return landing;
  }
  return -1;
}

bool isHalfSize(CellState s) { return s == CellState::PreviewX || s == CellState::PreviewO; }

// A sample while the game is over: a press changes nothing, a release empties the board.
std::string gameOverViolation(const Snapshot& before, const Sample& s, const Snapshot& after) {
  // A release restarts: every cell empty, no preview, the game running, and the turn kept.
  if (s.pressed) {
    if (after.cells != before.cells || !after.over || after.player != before.player)
      return "press during game over acted";
    return "";
  }
  for (const CellState c : after.cells) {
    if (c != CellState::Empty) return "release during game over left a cell";
  }
  if (after.over || after.preview != -1 || after.player != before.player) return "restart state";
  return "";
}

// Marks stay with their owner, at most one is added, by the player whose turn it was.
std::string markViolation(const Snapshot& before, const Snapshot& after, int& placedAt) {
  placedAt = -1;
  for (size_t i = 0; i < before.cells.size(); ++i) {
    const int was = ownerOf(before.cells[i], false);
    const int is = ownerOf(after.cells[i], after.over);
    if (was != 0 && is != was) return "a placed mark vanished or changed at " + std::to_string(i);
    if (was == 0 && is != 0) {
      if (placedAt != -1) return "more than one mark placed";
      if (is != before.player + 1) return "mark of the wrong player";
      placedAt = static_cast<int>(i);
    }
  }
  const int nextPlayer = placedAt != -1 ? 1 - before.player : before.player;
  if (after.player != nextPlayer) return "players did not alternate";
  return "";
}

// A press shows the current player's preview on the cell hit, and nothing else is a preview;
// with gravity every mark and preview rests on a mark.
std::string previewViolation(const Sample& s, int hit, int placedAt, const Snapshot& after) {
  // A release must place exactly on the expected cell, or nowhere when that is -1. After a press
  // the preview must sit on that cell; after a release there is none.
  if (s.pressed && placedAt != -1) return "a press placed a mark";
  if (!s.pressed && placedAt != hit)
    return "release placed at " + std::to_string(placedAt) + ", expected " + std::to_string(hit);
  if (after.preview != (s.pressed ? hit : -1))
    return "preview at " + std::to_string(after.preview) + ", expected " + std::to_string(hit);
  const int count = static_cast<int>(after.cells.size());
  for (int i = 0; !after.over && i < count; ++i) {
    if (isHalfSize(after.cells[i]) != (i == after.preview))
      return "preview value outside previewCell at " + std::to_string(i);
    if (i == after.preview && static_cast<int>(after.cells[i]) != static_cast<int>(CellState::PreviewX) + after.player)
      return "preview of the wrong player";
  }
  // Each non-empty cell above the last row needs an owned mark under it, so a preview must also
  // rest on a mark.
  for (int i = 0; gravity && i + cellsAcross < count; ++i) {
    if (after.cells[i] != CellState::Empty && ownerOf(after.cells[i + cellsAcross], after.over) == 0)
      return "cell floats at " + std::to_string(i);
  }
  return "";
}

// The game ends exactly on a line or a full board of the marks as placed; a win leaves exactly
// one line of neededToWin marks at full size.
std::string endViolation(const Snapshot& before, int placedAt, const Snapshot& after) {
  // The board rebuilt from marks alone: previews cleared and the new mark added as `before.player
  // + 1`, 1 for X and 2 for O.
  std::vector<CellState> placed(before.cells);
  for (CellState& c : placed) {
    if (isHalfSize(c)) c = CellState::Empty;
  }
  if (placedAt != -1) placed[placedAt] = static_cast<CellState>(before.player + 1);
  const bool win = placedAt != -1 && hasLine(placed);
  const bool full = placedAt != -1 && std::count(placed.begin(), placed.end(), CellState::Empty) == 0;
  if (after.over != (win || full))
    return win ? "win not detected" : full ? "full board not detected" : "game over without reason";
  // Without a win the board must equal the marks exactly, so no preview remains after a placement.
  if (!win) return placedAt != -1 && after.cells != placed ? "board differs from its marks" : "";

  std::vector<CellState> fullSize(after.cells);
  for (CellState& c : fullSize) {
    if (isHalfSize(c)) c = CellState::Empty;
  }
  const auto fullCount =
      std::count_if(fullSize.begin(), fullSize.end(), [](CellState c) { return c != CellState::Empty; });
  // After a win exactly `neededToWin` full-size marks remain, and they form the line.
  if (fullCount != neededToWin || !hasLine(fullSize)) return "full-size marks are not one winning line";
  return "";
}

// The first broken rule, or an empty text.
std::string violation(const Snapshot& before, const Sample& s, bool changed, const Snapshot& after) {
  // A finished game follows other rules, so it is checked apart. Otherwise the first broken rule
  // is returned, in the order marks, preview, end.
  if (changed != (after.cells != before.cells)) return "return value does not match the change";
  if (before.over) return gameOverViolation(before, s, after);
  int placedAt = -1;
  std::string broken = markViolation(before, after, placedAt);
  if (broken.empty()) broken = previewViolation(s, expectedHit(before, s), placedAt, after);
  if (broken.empty()) broken = endViolation(before, placedAt, after);
  return broken;
}

Sample randomSample(std::mt19937& rng) {
  // 60% of samples fall in a random cell rectangle, 30% in a band one pitch wide around the board,
  // and 10% anywhere in -2000..2000. 60% are presses (`rng() % 5 < 3`).
  const int kind = rng() % 10;
  const bool pressed = rng() % 5 < 3;
  if (kind < 6) {
    const CellRect r = gridRect(rng() % cellsAcross, rng() % cellsDown);
    return {r.left + int(rng() % (r.right - r.left + 1)), r.top + int(rng() % (r.bottom - r.top + 1)), pressed};
  }
  if (kind < 9) {  // anywhere near the board: gaps, edges and just outside
    // On a 3 x 3 board this gives x and y in -10..39.
    return {int(rng() % ((cellsAcross + 2) * pitch)) - pitch, int(rng() % ((cellsDown + 2) * pitch)) - pitch, pressed};
  }
  return {int(rng() % 4001) - 2000, int(rng() % 4001) - 2000, pressed};
}

TEST_F(BoardTest, RandomPlayKeepsTheRules) {
  int wins = 0;
  int fullBoards = 0;
  // 400 seeded boards of 1..8 by 1..8, with a length of 0..6 and gravity or not, each get 300
  // samples. A failure prints the seed and the sample number, so the run can be repeated.
  for (uint32_t sequence = 0; sequence < 400; ++sequence) {
    const uint32_t seed = 7000 + sequence;
    std::mt19937 rng(seed);
    const int across = 1 + rng() % 8;
    const int down = 1 + rng() % 8;
    const int needed = rng() % 7;
    const bool drop = rng() % 2 == 1;
    startGame(across, down, needed, drop);
    for (int n = 0; n < 300; ++n) {
      const Sample s = randomSample(rng);
      const Snapshot before = takeSnapshot();
      const bool changed = applyTouch(s.x, s.y, s.pressed);
      const Snapshot after = takeSnapshot();
      const std::string broken = violation(before, s, changed, after);
      if (!broken.empty()) {
        std::ostringstream cells;
        for (const std::string& row : picture(before.cells, across)) cells << "\n  " << row;
        cells << "\n after:";
        for (const std::string& row : picture(after.cells, across)) cells << "\n  " << row;
        FAIL() << broken << "\nseed " << seed << " sample " << n << ": " << across << " x " << down << ", " << needed
               << " to win, gravity " << drop << ", " << (s.pressed ? "press" : "release") << " at (" << s.x << ", "
               << s.y << "), player " << before.player << "\n before:" << cells.str();
      }
      if (after.over && !before.over) {
        // A win leaves dimmed marks or free cells behind, except one in a line on a 1 x 1 board.
        const bool wholeBoardAsPlaced = std::none_of(after.cells.begin(), after.cells.end(), [](CellState c) {
          return c == CellState::Empty || c > CellState::O;
        });
        if (wholeBoardAsPlaced) {
          ++fullBoards;
        } else {
          ++wins;
        }
      }
    }
  }
  // Both ways to end a game must each be reached more than 100 times, or the random play has not
  // tested them.
  EXPECT_GT(wins, 100);
  EXPECT_GT(fullBoards, 100);
}

}  // namespace
