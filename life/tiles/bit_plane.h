// The live cells alone, in 64 x 64 bit tiles, with generations computed
// bit-parallel for the tiles next to a change only. It knows no list order:
// the engine that owns it keeps the order elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>

#include "life/byte_budget.h"
#include "life/engine.h"

namespace life {

class BitPlane {
 public:
  struct Tile;

  // Every byte it holds is charged to the budget (none: not counted), and a
  // tile the budget refuses is memory not had.
  explicit BitPlane(ByteBudget* budget = nullptr);
  ~BitPlane();
  BitPlane(const BitPlane&) = delete;
  BitPlane& operator=(const BitPlane&) = delete;

  void Clear();
  // Makes the cell live or empty; false when no memory was had for its tile.
  bool Set(int32_t x, int32_t y, bool live);
  // Makes n cells live from (x, y) rightwards; false when no memory was had
  // for a tile (the cells before it are live).
  bool SetRun(int32_t x, int32_t y, uint32_t n);
  bool IsLive(int32_t x, int32_t y) const;
  uint64_t Population() const { return pop_; }

  // Computes the next generation without making it current (false: no
  // memory; nothing changed). Until Advance or Discard, the counts below and
  // Report describe it, Report to a host that wants what want and window say.
  bool Compute(SurvivorReports want = SurvivorReports::Every, const CellWindow& window = {});
  uint64_t Births() const { return births_; }
  uint64_t Deaths() const { return deaths_; }
  // Nodes the cell list holds after that generation: each cell that is live,
  // or next to a live cell, in the current generation or the computed one.
  uint64_t NodesAfter() const;
  // Between generations, after one computed here: the nodes the cell list
  // holds now, each cell live or next to a live cell in this generation or
  // the one before (the list frees a candidate left without a live neighbour
  // only at the next step).
  uint64_t NodesNow() const;
  // Every birth as DrawCell(x, y, 4), every death as 11, survivors as 0 the
  // way the host wants them.
  void Report(StepHost& host) const;
  // Cells of the current generation that are live or next to a live cell
  // (after Compute), once counted: UINT64_MAX until CountDilatedFromNow.
  uint64_t Dilated() const { return countDilated_ ? dilated_ : UINT64_MAX; }
  // Counts them now (after Compute) and at every generation after, until Clear.
  void CountDilatedFromNow();
  void Advance();
  void Discard();

  // The cells live at every generation computed and advanced since
  // StartSteady(set), in each of a few sets of marks begun at different
  // generations, as far as nothing else changed the plane: any other change
  // (an edit, a clear, a generation discarded) ends every set, and each
  // Compute, start or end makes a new epoch of them.
  static constexpr int kSteadySets = 4;
  bool StartSteady(int set);  // false (every set off): no memory for them
  void EndSteady(int set) {
    steadyOn_ &= uint8_t(~(1u << set));
    ++steadyEpoch_;
  }
  bool SteadyOn(int set) const { return steadyOn_ >> set & 1; }
  bool SteadyOn() const { return steadyOn_ != 0; }
  uint64_t SteadyEpoch() const { return steadyEpoch_; }
  bool IsSteady(int set, int32_t x, int32_t y) const;
  // The cells marked in a set now: how many, and each of them (in no order).
  uint64_t CountSteady(int set) const;
  void VisitSteady(int set, LiveVisitor& v) const;

  void VisitCells(LiveVisitor& v) const;
  void MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const;
  uint64_t CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const;
  // The mean position with the population the caller counts (the World's,
  // which a generation under way brings up only after its passes).
  Centre FindCentre(int32_t population) const;
  uint64_t Tiles() const { return all_.size(); }
  // Tests: the fewest tiles of a generation that are shared over the threads,
  // and the tiles a thread takes at a time (for every plane from now on).
  static void SetSharing(size_t fewestTiles, size_t tilesAPiece);

  // A tile's marks: for each set, the rows with marked cells, and the rows.
  struct Marks {
    uint64_t rows[kSteadySets];
    uint64_t bits[kSteadySets][64];
  };
  struct Tile {
    // What the tiles around read during a generation comes first; what a
    // generation writes lies on lines of its own, so that the threads that
    // compute neighbouring tiles do not pass the same lines back and forth.
    uint64_t* live;  // the current generation: one of the two buffers
    uint64_t* next;  // the computed one while it is computed
    Tile* nb[9];     // (dx + 1) + 3 (dy + 1); nb[4] is the tile itself
    uint16_t bands;  // bit g: rows 4g .. 4g + 3 may hold live cells
    // Rows whose cells the last generation (or an edit) changed: a cell whose
    // neighbourhood did not change keeps its state.
    uint64_t dirty;
    // A shared generation's first place in the tiles' order that wants the
    // tile in the next work list (UINT64_MAX: none), claimed while it is
    // computed and read while it is advanced; two, by the round's parity, so
    // that the next work list clears the one before as it computes. On the
    // line its neighbours have just read when they claim it, mostly on the
    // same thread.
    uint64_t claim[2];
    alignas(64) uint16_t nextBands;  // bands of the computed generation
    uint16_t edges;                  // bits d where the computed generation has live cells next to nb[d]
    uint16_t changed;                // bit d: the computed generation changes cells next to nb[d] (bit 4: any cell)
    uint16_t asked;                  // bits of changed where a shared generation's claim held when made
    uint64_t nextDirty;              // the rows the computed generation changes
    struct Marks* steady;            // while marks are on (StartSteady), had where any
    uint64_t stepped;                // the round that the last generation's change opened: next holds the one before
    uint32_t tx, ty;
    uint32_t population;
    uint32_t nextPopulation;
    uint32_t dilated;  // its cells live or next to a live cell, as last computed
    uint32_t slot;     // place in all_
    bool expand;       // in expand_
    // The round whose work list holds the tile, when queued one by one; a
    // shared advance's work list is the tiles it claimed (claim).
    alignas(64) uint64_t queued;
    alignas(64) uint64_t buf[2][64];
  };

 private:
  Tile* Find(uint32_t tx, uint32_t ty) const;
  // The next generation of one tile of the work list into its other buffer,
  // its changes added to the sums.
  void ComputeTile(Tile* t, uint64_t& births, uint64_t& deaths, int64_t& dilated) const;
  uint8_t Mark(const Tile* t, bool& bornOutsideSeen) const;
  Tile* Make(uint32_t tx, uint32_t ty);
  void Free(Tile* t);
  void Delete(Tile* t);
  bool GiveSteady(Tile* t);
  void Expand(Tile* t) {
    if (!t->expand) {
      t->expand = true;
      expand_.push_back(t);
    }
  }
  void Queue(Tile* t) {
    if (t->queued != round_ && t->claim[(round_ - 1) & 1] == UINT64_MAX) {
      t->queued = round_;
      work_.push_back(t);
    }
  }

  ByteBudget* budget_;
  CountedMap<uint64_t, Tile*> map_;
  CountedVector<Tile*> all_;
  CountedVector<Tile*> work_;    // tiles that may change at the next generation
  CountedVector<Tile*> done_;    // the last work list, kept for its memory
  CountedVector<Tile*> expand_;  // tiles that may lack a neighbour their live cells need
  // A shared generation's advance: for each piece of the work list, the
  // tiles it puts on the next work list, those that grow and those it frees,
  // each from the piece's own place on (had at Compute, so Advance cannot fail).
  CountedVector<Tile*> queuedBy_, grownBy_, freedBy_;
  // What Report needs of the computed work list, found by the threads that
  // computed it, so that it takes no far load from every tile: each piece's
  // tiles to tell, in order from the piece's first place on (the one with a
  // birth outside the window that is to be told only of that, flagged), and
  // their count per piece.
  enum : uint8_t { kChanged = 1, kToTell = 2, kBornOutside = 4 };
  static constexpr uint32_t kBornOutsideOnly = uint32_t(1) << 31;
  CountedVector<uint32_t> told_;
  CountedVector<uint32_t> toldCount_;
  size_t toldPieces_ = 0, toldStride_ = 0;
  uint8_t steadyOn_ = 0;  // bit s: set s is on
  uint64_t steadyEpoch_ = 0;
  void EndSteady() {
    steadyOn_ = 0;
    ++steadyEpoch_;
  }
  SurvivorReports want_ = SurvivorReports::Every;
  CellWindow window_;
  CountedVector<uint32_t> counts_;  // four a piece: queued, grown, freed, and where its queued start in the work list
  size_t sharedPieces_ = 0;         // the computed generation was shared in so many pieces
  // After a shared advance: the work list's first fillEnd_ tiles are still
  // in the fillPieces_ pieces' lists, each at fillStride_ * piece in queuedBy_.
  size_t fillPieces_ = 0, fillEnd_ = 0, fillStride_ = 0;
  void FillWork();
  void FillWork(size_t from, size_t to);
  // The advance of a generation shared out: the same work list, tiles grown
  // and freed as the tiles' order gives them one by one.
  void AdvanceShared(size_t pieces);
  // Its claims on the tiles around a changed tile k of the work list.
  void Claim(Tile* t, size_t k) const;
  // Rows of the generation before, through the tiles' other buffers (NodesNow).
  uint64_t DilatedUnion(bool computed) const;
  uint64_t round_ = 1;
  bool computed_ = false;
  uint64_t pop_ = 0;
  uint64_t births_ = 0, deaths_ = 0;
  uint64_t dilated_ = 0;
  bool countDilated_ = false;
};

}  // namespace life
