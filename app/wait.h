// Work that may keep the user waiting longer than a tick: a load, a save, the
// generation-0 snapshot, the order of the live part brought up to date, a
// paste, a copy, an undo. While it lasts the progress bar under the field
// shows how far it has come, from the wait's second tick on (work that ends
// within a tick leaves the bar alone), and input is answered as during a
// generation: the step keys and the step mask at every poll. A closed window
// ends the program after the work: a reading is broken off (Advance and Serve
// answer false), a writing is finished.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/dispatch.h"
#include "formats/pattern_text.h"
#include "formats/progress.h"
#include "life/engine.h"

struct Program;

// The wait under way, in the program record; the tick and the progress
// action read it.
struct WaitState {
  int depth = 0;               // Waits alive; 0: none
  volatile uint8_t ticks = 0;  // ticks seen since the outermost began, counted up to 2
  bool barMoved = false;       // the bar is to be emptied when the wait ends
  // The span of the bar the work now going on fills, in 1/256 of a pixel of
  // its 128, and how far that work has come.
  uint32_t from = 0, to = 0;
  uint64_t done = 0, total = 0;
};

class Wait : public formats::Progress {
 public:
  // Outermost: holdRunKeys keeps Enter from starting a run meanwhile (the work
  // changes the field or the menu after it). A Wait made while another lasts
  // is a part of that one: it fills the span the outer one gave, and the outer
  // one's choice holds.
  explicit Wait(Program& p, bool holdRunKeys = true);
  ~Wait() override;
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  // The work from here on fills [from, to] of this wait's span, in 128ths.
  void Part(int from, int to);
  // `done` of `total` of the current part, then Serve.
  bool Advance(uint64_t done, uint64_t total) override;
  // A poll point after a piece of the work (Advance is one too): input served
  // as during a generation. False once the program has been asked to end.
  bool Serve() { return Serve(false); }

  // Hosts for the engine's work inside the wait. Counted: the progress is the
  // World's progressCount of its changeCount (the order brought up, a load's
  // neighbour update; the latter also waits out a running speed countdown as
  // every neighbour update does). Toggles: a toggle a cell, `cells` in all.
  life::StepHost& CountedHost(bool speedWait = false);
  life::StepHost& ToggleHost(uint64_t cells);

 private:
  class Host;
  // eachCell: the poll point after every cell of the engine's work, which
  // looks at the machine only every so many calls.
  bool Serve(bool eachCell);
  Program& p_;
  bool outermost_;
  uint32_t from_, to_;     // the span given to this wait
  uint64_t done_, total_;  // the outer part's progress, put back at the end
  std::optional<HoldRunKeys> held_;
  std::unique_ptr<Host> host_;
};

// The progress action during a wait (ProgressDue).
void ServeWaitProgress(Program& p);

// Makes the order of the live part ready before something reads it, as a
// wait (with its progress) when the engine has to bring it up first.
void BringOrderUp(Program& p);
// The same until the first n places of the order can be read.
void BringFirstPlaces(Program& p, uint32_t n);

// The live cells into `to`, in their order when `ordered` (the order brought
// up first), else in any; a poll point of the wait every few thousand cells.
// False when the program was asked to end meanwhile (the cells are all there).
bool CollectCells(Program& p, Wait& wait, bool ordered, std::vector<formats::PatternCell>& to);
