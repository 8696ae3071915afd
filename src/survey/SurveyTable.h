#pragma once
// The loaded survey log as a table of text cells, addressed (column, row) from 0.
//
// Cells are byte slices: most of them point into the file buffer the log was read into,
// cells written later (converted coordinates, densified track) live in a separate arena of
// fixed-size chunks, which grows without moving (or copying) what it holds.
// Nothing is allocated per cell. A cell read from the file is a 16-bit offset from its line's
// start and a 16-bit length, so a log of a million samples costs its own size plus four bytes
// per cell; a column that takes a cell that does not fit (a written text, a text copied from a
// far row, a very long line) keeps eight-byte references for all its rows from then on.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvane {

class SurveyTable {
 public:
  explicit SurveyTable(int columns);

  int ColumnCount() const { return columns_; }

  // Counted rows: header rows 0..2 and data rows 3..RowCount()-1. Never below 1.
  int RowCount() const { return rowCount_; }
  // A value below 1 is taken as 1; cells past the count keep their text.
  void SetRowCount(int rows);

  // Rows that hold cells, counted or not (the last stored line lies at RowCount()).
  int StoredRows() const { return static_cast<int>(cells_.size() / columns_); }

  // The text of a cell; the empty text for a cell never written or out of range.
  std::string_view Cell(int column, int row) const;
  // Writes a cell at any row, also at or past RowCount().
  void SetCell(int column, int row, std::string_view text);
  // Copies a cell's text to another cell without copying the bytes.
  void CopyCell(int fromColumn, int fromRow, int toColumn, int toRow);

  // Empties every cell and sets RowCount to 1.
  void Clear();

  // Which samples (data row 3 first) the log gave a position of their own, as found before
  // the track was first densified, which rewrites the repeated ones in place: a table arranged
  // again still knows its filled fixes. Empty until then.
  const std::vector<bool>& OwnFixes() const { return ownFixes_; }
  void KeepOwnFixes(std::vector<bool> own) { ownFixes_ = std::move(own); }

  // Loading: the table takes the file bytes, allocates its rows and then slices the cells
  // out of them with `SetSlicedCell`, each a view into `Source()`.
  void AdoptSource(std::string bytes);
  const std::string& Source() const { return source_; }
  // Sizes the stored rows at once (all cells empty), before they are sliced.
  void AllocateRows(int rows);
  void SetSlicedCell(int column, int row, std::string_view sliceOfSource);

  // Whether any cell at or right of `fromColumn`, at or below `fromRow`, holds a text that
  // was written after loading (lives in the arena). Cells read straight from the file are
  // never moved, so such a region can be read while other columns are written.
  bool HasWrittenCells(int fromColumn, int fromRow) const;

  // Bytes the table holds reserved (cells, file buffer, written texts): a smaller log that
  // replaces a large one must give the large one's storage back.
  std::size_t StorageBytes() const;

 private:
  // A cell anywhere: an offset into the file buffer, or into the arena.
  struct CellRef {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;  // top bit set: the text lives in the arena
  };
  static constexpr std::uint32_t kArenaBit = 0x80000000u;
  // A cell read from the file, placed from its row's start in the file buffer.
  struct LineRef {
    std::uint16_t offset = 0;
    std::uint16_t length = 0;  // 0: the empty text
  };
  static constexpr std::uint32_t kNoLineStart = 0xFFFFFFFFu;

  // Written texts, addressed by an offset whose top bits pick the chunk (each chunk at most
  // kChunkBytes). A text longer than that takes a run of chunk numbers (the first holds it
  // all); the arena is full up to End().
  class Arena {
   public:
    static constexpr unsigned kChunkBits = 20;
    static constexpr std::size_t kChunkBytes = std::size_t{1} << kChunkBits;
    static constexpr std::size_t kFirstChunkBytes = std::size_t{4} << 10;

    Arena() = default;
    Arena(const Arena& other);
    Arena& operator=(const Arena& other);
    Arena(Arena&&) noexcept = default;
    Arena& operator=(Arena&&) noexcept = default;

    const char* At(std::uint32_t offset) const {
      return chunks_[offset >> kChunkBits].get() + (offset & (kChunkBytes - 1));
    }
    std::size_t End() const { return end_; }
    bool Holds(const char* text) const;
    // Copies `text` (non-empty) in and returns its offset.
    std::uint32_t Append(std::string_view text);
    std::size_t ReservedBytes() const { return reservedBytes_; }
    void Clear();

   private:
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::size_t> chunkBytes_;  // bytes allocated at each chunk number (0: in a run)
    std::size_t end_ = 0;
    std::size_t reservedBytes_ = 0;  // allocated in every chunk
  };

  // Validates the cell's address and grows the stored rows to hold it.
  void Reach(int column, int row);
  void EnsureRows(int rows);
  // The cell's reference in the wide form, whichever form holds it (an empty one out of range).
  CellRef WideRef(int column, int row) const;
  // Stores a reference to an existing cell (Reach() first), in the narrow form where it fits.
  void Store(int column, int row, CellRef ref);
  // Moves a column to eight-byte references for all its rows.
  void Widen(int column);
  bool IsWide(int column) const { return !wide_[column].empty(); }

  void CompactArena();
  // Writes a non-empty text into the arena for the cell.
  void Place(int column, int row, std::string_view text);

  int columns_;
  int rowCount_ = 1;
  std::vector<bool> ownFixes_;
  std::string source_;
  Arena arena_;
  std::vector<LineRef> cells_;              // [row][column]; unused in wide columns
  std::vector<std::uint32_t> lineStarts_;   // per stored row: where its file cells are placed from
  std::vector<std::vector<CellRef>> wide_;  // per column: [row] once wide, else empty
  std::size_t arenaAfterCompaction_ = 0;
};

// Inline: every step reads cells, millions of them on a long log.
inline std::string_view SurveyTable::Cell(int column, int row) const {
  if (column < 0 || column >= columns_ || row < 0) return {};
  const std::size_t index = static_cast<std::size_t>(row) * columns_ + column;
  if (index >= cells_.size()) return {};
  if (!IsWide(column)) {
    const LineRef narrow = cells_[index];
    if (narrow.length == 0) return {};
    return std::string_view(source_.data() + lineStarts_[row] + narrow.offset, narrow.length);
  }
  const CellRef& ref = wide_[column][row];
  const std::uint32_t length = ref.length & ~kArenaBit;
  if (length == 0) return {};
  if (ref.length & kArenaBit) return std::string_view(arena_.At(ref.offset), length);
  return std::string_view(source_.data() + ref.offset, length);
}

}  // namespace zelvane
