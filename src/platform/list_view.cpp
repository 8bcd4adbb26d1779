#include "platform/list_view.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <array>
#include <system_error>
#include <thread>

namespace lt {
namespace detail {

// A row. Its cells live in one allocation: [n][len_0 .. len_n-1 as uint16][bytes].
// Rows sharing a folded column 0, and rows sharing a param, are linked in
// circular chains kept in position order (see ChainIndex).
struct Row {
  Leaf* leaf = nullptr;
  Row* key_prev = nullptr;
  Row* key_next = nullptr;
  Row* par_prev = nullptr;
  Row* par_next = nullptr;
  std::uint64_t key_hash = 0;
  std::uint32_t param = 0;
  std::int32_t image = 0;
  std::uint32_t state = 0;
  std::int32_t sel_slot = -1;  // index in ListView::selected_, -1 when not selected
  // The cells follow the header in the same allocation, so that a comparison
  // of column 0 touches one cache line more, not two.
};

namespace {

const unsigned char* BlobOf(const Row* r) {
  return reinterpret_cast<const unsigned char*>(r + 1);
}
unsigned char* BlobOf(Row* r) {
  return reinterpret_cast<unsigned char*>(r + 1);
}

int CellCount(const Row* r) {
  return BlobOf(r)[0];
}

std::string_view CellOf(const Row* r, int c) {
  const int n = CellCount(r);
  if (c < 0 || c >= n) return {};
  const unsigned char* blob = BlobOf(r);
  std::size_t off = 1 + 2 * static_cast<std::size_t>(n);
  std::uint16_t len = 0;
  for (int i = 0; i <= c; ++i) {
    std::memcpy(&len, blob + 1 + 2 * i, 2);
    if (i < c) off += len;
  }
  return {reinterpret_cast<const char*>(blob + off), len};
}

std::size_t BlobSize(const Row* r) {
  const unsigned char* blob = BlobOf(r);
  const int n = blob[0];
  std::size_t total = 1 + 2 * static_cast<std::size_t>(n);
  for (int i = 0; i < n; ++i) {
    std::uint16_t len;
    std::memcpy(&len, blob + 1 + 2 * i, 2);
    total += len;
  }
  return total;
}

}  // namespace

// Rows come from large chunks: allocation is a pointer bump, freed rows go
// to a free list of their size class, and clearing the list drops whole
// chunks. Callers hold the store's writer mutex.
class RowArena {
 public:
  RowArena() = default;
  RowArena(const RowArena&) = delete;
  RowArena& operator=(const RowArena&) = delete;
  ~RowArena() { Reset(); }

  void* Allocate(std::size_t bytes) {
    const std::size_t cls = (bytes + kGrain - 1) / kGrain;
    if (cls < free_.size() && free_[cls]) {
      void* p = free_[cls];
      free_[cls] = *static_cast<void**>(p);
      return p;
    }
    const std::size_t size = cls * kGrain;
    if (size > left_) {
      void* chunk = TakeSpare();
      if (!chunk) chunk = NewChunk(false);
      if (!chunk) std::abort();
      chunks_.push_back(chunk);
      cur_ = static_cast<char*>(chunk);
      left_ = kChunk;
      // A store that keeps growing gets its next chunk ready on another
      // core meanwhile: the first touch of fresh memory (the kernel
      // clearing its pages) is a good part of adding a row.
      if (chunks_.size() >= 2) PrepareSpare();
    }
    void* p = cur_;
    cur_ += size;
    left_ -= size;
    return p;
  }

  void Free(void* p, std::size_t bytes) {
    const std::size_t cls = (bytes + kGrain - 1) / kGrain;
    if (cls >= free_.size()) free_.resize(cls + 1, nullptr);
    *static_cast<void**>(p) = free_[cls];
    free_[cls] = p;
  }

  void Reset() {
    std::free(TakeSpare());
    for (void* c : chunks_) std::free(c);
    chunks_.clear();
    free_.clear();
    cur_ = nullptr;
    left_ = 0;
  }

  std::size_t Bytes() const { return chunks_.size() * kChunk; }

 private:
  static constexpr std::size_t kGrain = 16;
  static constexpr std::size_t kChunk = std::size_t{4} << 20;

  // Rows are written once, then read in sorted order: huge pages spare both
  // the page faults of the first touch and the page walks later. `touch`:
  // every page is faulted in now.
  static void* NewChunk(bool touch) {
    void* chunk = std::aligned_alloc(kChunk, kChunk);
    if (!chunk) return nullptr;
    madvise(chunk, kChunk, MADV_HUGEPAGE);
    if (touch)
      for (std::size_t at = 0; at < kChunk; at += 4096) static_cast<volatile char*>(chunk)[at] = 0;
    return chunk;
  }
  void PrepareSpare() {
    try {
      spareThread_ = std::thread([this] { spare_ = NewChunk(true); });
    } catch (const std::system_error&) {
      // The next chunk is made when it is needed.
    }
  }
  void* TakeSpare() {
    if (spareThread_.joinable()) spareThread_.join();
    return std::exchange(spare_, nullptr);
  }

  std::thread spareThread_;
  void* spare_ = nullptr;  // written by spareThread_ until it is joined
  std::vector<void*> chunks_;
  std::vector<void*> free_;
  char* cur_ = nullptr;
  std::size_t left_ = 0;
};

namespace {

std::size_t RowBytes(const Row* r) {
  return sizeof(Row) + BlobSize(r);
}

// A new row holding the cells (each cut to kMaxCellBytes, trailing empty
// cells dropped) after a copy of `header` (or a fresh header).
Row* NewRow(RowArena& arena, std::span<const std::string_view> cells, const Row* header = nullptr) {
  int n = static_cast<int>(std::min<std::size_t>(cells.size(), kMaxColumns));
  while (n > 0 && cells[n - 1].empty()) --n;
  std::size_t total = 1 + 2 * static_cast<std::size_t>(n);
  for (int i = 0; i < n; ++i) total += CutCell(cells[i]).size();
  void* mem = arena.Allocate(sizeof(Row) + total);
  Row* r = header ? new (mem) Row(*header) : new (mem) Row();
  unsigned char* blob = BlobOf(r);
  blob[0] = static_cast<unsigned char>(n);
  std::size_t off = 1 + 2 * static_cast<std::size_t>(n);
  for (int i = 0; i < n; ++i) {
    const std::string_view s = CutCell(cells[i]);
    const auto len = static_cast<std::uint16_t>(s.size());
    std::memcpy(blob + 1 + 2 * i, &len, 2);
    if (!s.empty()) std::memcpy(blob + off, s.data(), s.size());
    off += s.size();
  }
  return r;
}

void FreeRow(RowArena& arena, Row* r) {
  arena.Free(r, RowBytes(r));
}

// Whether the folded cell holds the folded needle (`scratch`: room for the
// folded cell, kept between calls).
bool FoldedContains(std::string_view cell, std::string_view folded_needle, std::string& scratch) {
  if (cell.size() < folded_needle.size()) return false;
  scratch.assign(cell);
  for (char& c : scratch) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
  return scratch.find(folded_needle) != std::string::npos;
}

// The cells of a row as views into it (valid until the row is replaced).
int CellViews(const Row* r, std::string_view (&out)[kMaxColumns]) {
  const int n = CellCount(r);
  for (int i = 0; i < kMaxColumns; ++i) out[i] = i < n ? CellOf(r, i) : std::string_view();
  return n;
}

}  // namespace

// ---- B+ tree of rows by position. Leaves hold row pointers; inner nodes hold
// their children with the row count and the first row of each child subtree.
//
// Every node also keeps, for each entry (a leaf's rows, an inner node's first
// rows), a fingerprint: the 8 folded bytes of column 0 that follow `prefix`,
// a length of folded bytes that all entries of the node share. A sorted
// insertion then compares against fingerprints inside the node and reads a
// row's cells only for the first entry and on equal fingerprints, instead of
// chasing a row pointer for every step of the binary search.
constexpr int kCap = 64;
constexpr int kLeafCap = kCap;
constexpr int kInnerCap = kCap;
constexpr std::uint32_t kMaxPrefix = 64;

// Nodes come from huge-page chunks shared by all stores (a node is made or
// freed about once per 32 rows, so one lock is cheap); freed nodes are kept
// for reuse.
class NodePool {
 public:
  static void* Allocate(std::size_t bytes) {
    NodePool& pool = Instance();
    std::lock_guard lk(pool.mu_);
    std::vector<void*>& free = pool.free_[bytes];
    if (!free.empty()) {
      void* p = free.back();
      free.pop_back();
      return p;
    }
    const std::size_t size = (bytes + 63) / 64 * 64;
    if (size > pool.left_) {
      void* chunk = std::aligned_alloc(kChunk, kChunk);
      if (!chunk) std::abort();
      madvise(chunk, kChunk, MADV_HUGEPAGE);  // random reads: spare the page walks
      pool.cur_ = static_cast<char*>(chunk);
      pool.left_ = kChunk;
    }
    void* p = pool.cur_;
    pool.cur_ += size;
    pool.left_ -= size;
    return p;
  }
  static void Free(void* p, std::size_t bytes) {
    NodePool& pool = Instance();
    std::lock_guard lk(pool.mu_);
    pool.free_[bytes].push_back(p);
  }

 private:
  static NodePool& Instance() {
    static NodePool* pool = new NodePool();  // lives as long as the process
    return *pool;
  }
  static constexpr std::size_t kChunk = std::size_t{2} << 20;
  std::mutex mu_;
  std::map<std::size_t, std::vector<void*>> free_;
  char* cur_ = nullptr;
  std::size_t left_ = 0;
};

// A leaf's entries are its rows; an inner node's entries are the first rows
// of its children.
struct Node {
  Inner* parent = nullptr;
  int count = 0;
  int slot = 0;  // index in the parent
  bool is_leaf = false;
  std::uint32_t prefix = 0;
  unsigned char pfx[kMaxPrefix];  // the shared prefix, folded
  Row* entry[kCap];
  std::uint64_t fp[kCap];
};
struct Leaf : Node {
  Leaf() { is_leaf = true; }
  static void* operator new(std::size_t n) { return NodePool::Allocate(n); }
  static void operator delete(void* p, std::size_t n) { NodePool::Free(p, n); }
};
struct Inner : Node {
  Node* child[kInnerCap];
  std::uint32_t size[kInnerCap];
  static void* operator new(std::size_t n) { return NodePool::Allocate(n); }
  static void operator delete(void* p, std::size_t n) { NodePool::Free(p, n); }
};

namespace {

Row* EntryRow(const Node* n, int i) {
  return n->entry[i];
}

std::uint32_t FoldedLcp(std::string_view a, std::string_view b) {
  return static_cast<std::uint32_t>(FoldedCommonPrefix(a, b));
}

// The fingerprint of a key after `at` shared bytes: its folded bytes
// [at, at+7), zero-padded past its end, then min(bytes left, 7). Two
// fingerprints that differ order their keys as the keys themselves would (a
// key that ends sorts before one that goes on); equal ones decide nothing.
std::uint64_t Fingerprint(std::string_view key, std::uint32_t at) {
  const std::size_t left = key.size() > at ? key.size() - at : 0;
  std::uint64_t f = 0;
  if (left >= 8) {
    std::uint64_t w;
    std::memcpy(&w, key.data() + at, 8);
    f = __builtin_bswap64(FoldWord(w)) & ~0xFFull;
  } else {
    for (std::size_t k = 0; k < 7; ++k) {
      const unsigned char c = k < left ? FoldByte(static_cast<unsigned char>(key[at + k])) : 0;
      f |= static_cast<std::uint64_t>(c) << (8 * (7 - k));
    }
  }
  return f | (left < 7 ? left : 7);
}

// Sets the node's shared prefix to the first `p` folded bytes of `key`
// (at most kMaxPrefix) and every fingerprint from the entries' keys.
void RecomputeNode(Node* n) {
  if (n->count == 0) {
    n->prefix = 0;
    return;
  }
  const std::string_view k0 = CellOf(EntryRow(n, 0), 0);
  std::uint32_t p = static_cast<std::uint32_t>(std::min<std::size_t>(k0.size(), kMaxPrefix));
  for (int i = 1; i < n->count && p > 0; ++i)
    p = std::min(p, FoldedLcp(k0, CellOf(EntryRow(n, i), 0)));
  n->prefix = p;
  for (std::uint32_t k = 0; k < p; ++k) n->pfx[k] = FoldByte(static_cast<unsigned char>(k0[k]));
  for (int i = 0; i < n->count; ++i) n->fp[i] = Fingerprint(CellOf(EntryRow(n, i), 0), p);
}

// After a split both halves keep the shared prefix, which stays valid. A half
// whose neighbouring fingerprints tie would make searches read rows: only
// then is its (usually longer) prefix worked out again from the rows.
void SplitPrefix(Node* left, Node* right) {
  right->prefix = left->prefix;
  std::memcpy(right->pfx, left->pfx, left->prefix);
  for (Node* n : {left, right}) {
    for (int i = 1; i < n->count; ++i) {
      if (n->fp[i] == n->fp[i - 1]) {
        RecomputeNode(n);
        break;
      }
    }
  }
}

// Shortens the shared prefix to `l` bytes. The fingerprints follow without
// reading any row: the bytes that leave the prefix are the same for every
// entry, and the bytes they push out of the window are re-readable from it.
void ShrinkPrefix(Node* n, std::uint32_t l) {
  const std::uint32_t d = n->prefix - l;
  for (int i = 0; i < n->count; ++i) {
    const std::uint64_t old = n->fp[i];
    const std::uint64_t left = old & 0xFF;  // min(bytes left after the old prefix, 7)
    unsigned char win[14];
    std::uint32_t w = 0;
    for (std::uint32_t k = 0; k < d && w < 7; ++k) win[w++] = n->pfx[l + k];
    for (int k = 0; k < 7 && w < 7; ++k)
      win[w++] = static_cast<unsigned char>(old >> (8 * (7 - k)));
    std::uint64_t f = 0;
    for (int k = 0; k < 7; ++k) f |= static_cast<std::uint64_t>(win[k]) << (8 * (7 - k));
    const std::uint64_t newLeft = left < 7 ? std::min<std::uint64_t>(left + d, 7) : 7;
    n->fp[i] = f | newLeft;
  }
  n->prefix = l;
}

// Entry i of n has a new key (or was just placed there): keep the prefix
// shared by all entries and set its fingerprint.
void SetEntryKey(Node* n, int i) {
  const std::string_view key = CellOf(EntryRow(n, i), 0);
  if (n->count == 1) {
    RecomputeNode(n);
    return;
  }
  const std::uint32_t l =
      FoldedLcp(key, std::string_view(reinterpret_cast<const char*>(n->pfx), n->prefix));
  if (l < n->prefix) ShrinkPrefix(n, l);
  n->fp[i] = Fingerprint(key, n->prefix);
}

// The first entry j in [from, count) that `key` goes before (in ascending or
// descending folded order), or count. Assumes the entries are in that order;
// in any other order it still answers some index in range.
int FirstPreceded(const Node* n, std::string_view key, bool desc, int from) {
  if (from >= n->count) return n->count;
  const std::string_view pfx(reinterpret_cast<const char*>(n->pfx), n->prefix);
  const std::uint32_t l = FoldedLcp(key, pfx);
  if (l < n->prefix) {
    // The key leaves the shared prefix: it compares with every entry as with
    // the prefix.
    int c = CompareFolded(key.substr(0, l + 1), pfx.substr(0, l + 1));
    if (desc) c = -c;
    return c < 0 ? from : n->count;
  }
  const std::uint64_t kf = Fingerprint(key, n->prefix);
  int lo = from, hi = n->count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    int c;
    if (kf != n->fp[mid]) {
      c = kf < n->fp[mid] ? -1 : 1;
    } else if ((kf & 0xFF) == 7) {
      // Equal fingerprints with seven bytes each: the first prefix + 7
      // bytes agree, so only the rest needs comparing.
      const std::size_t skip = n->prefix + 7;
      c = CompareFolded(key.substr(skip), CellOf(EntryRow(n, mid), 0).substr(skip));
    } else {
      c = CompareFolded(key, CellOf(EntryRow(n, mid), 0));
    }
    if (desc) c = -c;
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

int ChildIndex(const Inner* p, const Node* c) {
  assert(p->child[c->slot] == c);
  (void)p;
  return c->slot;
}

Row* FirstOf(const Node* n) {
  if (n->is_leaf) {
    const auto* l = static_cast<const Leaf*>(n);
    return l->count ? l->entry[0] : nullptr;
  }
  return static_cast<const Inner*>(n)->entry[0];
}

void UpdateFirst(Node* node) {
  while (node->parent) {
    Inner* p = node->parent;
    const int i = ChildIndex(p, node);
    p->entry[i] = FirstOf(node);
    if (p->entry[i]) SetEntryKey(p, i);
    if (i != 0) break;
    node = p;
  }
}

void AddToSizes(Node* node, int delta) {
  while (node->parent) {
    Inner* p = node->parent;
    p->size[ChildIndex(p, node)] += delta;
    node = p;
  }
}

// The leaf after `leaf` in row order, or nullptr.
const Leaf* NextLeaf(const Leaf* leaf) {
  const Node* node = leaf;
  while (node->parent && node->slot + 1 >= node->parent->count) node = node->parent;
  if (!node->parent) return nullptr;
  node = node->parent->child[node->slot + 1];
  while (!node->is_leaf) node = static_cast<const Inner*>(node)->child[0];
  return static_cast<const Leaf*>(node);
}

std::uint32_t SubtreeSize(const Node* n) {
  if (n->is_leaf) return static_cast<std::uint32_t>(n->count);
  const auto* in = static_cast<const Inner*>(n);
  std::uint32_t s = 0;
  for (int i = 0; i < in->count; ++i) s += in->size[i];
  return s;
}

void FreeNode(Node* n);

// Frees a subtree's nodes (not its rows).
void FreeNodes(Node* root) {
  if (!root) return;
  std::vector<Node*> stack{root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n->is_leaf) {
      auto* in = static_cast<Inner*>(n);
      for (int i = 0; i < in->count; ++i) stack.push_back(in->child[i]);
    }
    FreeNode(n);
  }
}

void FreeNode(Node* n) {
  if (n->is_leaf) {
    delete static_cast<Leaf*>(n);
  } else {
    delete static_cast<Inner*>(n);
  }
}

}  // namespace

// The first row of a position-ordered circular chain whose index is above
// `bound`, or nullptr. Walks inwards from both ends at once, so a lookup or
// insertion near either end of a long chain stays short.
template <class IndexOf, class Prev, class Next>
Row* FirstGreater(Row* head, int bound, const IndexOf& index_of, const Prev& prev,
                  const Next& next) {
  Row* hi = prev(head);
  if (index_of(hi) <= bound) return nullptr;
  if (index_of(head) > bound) return head;
  Row* lo = head;  // lo <= bound < hi throughout
  while (next(lo) != hi) {
    Row* a = next(lo);
    if (index_of(a) > bound) return a;
    lo = a;
    if (next(lo) == hi) break;
    Row* b = prev(hi);
    if (index_of(b) <= bound) return hi;
    hi = b;
  }
  return hi;
}

// ---- chains: an open-addressing table from a hash to the first row of a
// circular chain of rows that share a key, in position order.
class ChainIndex {
 public:
  enum Kind { kKey, kParam };
  explicit ChainIndex(Kind kind) : kind_(kind) {}

  // Params mostly run up by one per row: a hash that keeps neighbours in
  // neighbouring slots makes their lookups cache-friendly. The high bits
  // (hit counts shifted in by the browser index lists) are folded down.
  static std::uint64_t ParamHash(std::uint32_t p) {
    return static_cast<std::uint64_t>(p ^ (p >> 24) * 0x9E37u);
  }
  std::uint64_t HashOf(const Row* r) const {
    return kind_ == kKey ? r->key_hash : ParamHash(r->param);
  }
  Row*& Prev(Row* r) const { return kind_ == kKey ? r->key_prev : r->par_prev; }
  Row*& Next(Row* r) const { return kind_ == kKey ? r->key_next : r->par_next; }
  bool SameKey(const Row* a, const Row* b) const {
    if (kind_ == kParam) return a->param == b->param;
    return a->key_hash == b->key_hash && EqualsFolded(CellOf(a, 0), CellOf(b, 0));
  }

  Row* HeadForText(std::string_view text) const { return HeadForText(text, HashFolded(text)); }
  Row* HeadForText(std::string_view text, std::uint64_t h) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.head) return nullptr;
      if (s.hash == h && EqualsFolded(CellOf(s.head, 0), text)) return s.head;
    }
  }
  Row* HeadForParam(std::uint32_t param) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t h = ParamHash(param);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.head) return nullptr;
      if (s.hash == h && s.head->param == param) return s.head;
    }
  }

  // Links a row that is already in the tree. `at_end` says it is known to
  // come after every row of its chain; otherwise index_of places it.
  template <class IndexOf>
  void Insert(Row* row, bool at_end, const IndexOf& index_of) {
    if ((used_ + 1) * 10 > slots_.size() * 7) Grow();
    const std::uint64_t h = HashOf(row);
    std::size_t i = h & mask_;
    for (; slots_[i].head; i = (i + 1) & mask_)
      if (slots_[i].hash == h && SameKey(slots_[i].head, row)) break;
    if (!slots_[i].head) {
      Prev(row) = Next(row) = row;
      slots_[i] = Slot{h, row};
      ++used_;
      return;
    }
    Slot* slot = &slots_[i];
    Row* head = slot->head;
    Row* tail = Prev(head);
    linked_ += Next(head) == head ? 2 : 1;
    if (at_end) {
      LinkAfter(tail, row);
      return;
    }
    Row* succ = FirstGreater(
        head, index_of(row), index_of, [this](Row* r) { return Prev(r); },
        [this](Row* r) { return Next(r); });
    if (!succ) {
      LinkAfter(tail, row);
    } else {
      LinkAfter(Prev(succ), row);
      if (succ == head) slot->head = row;
    }
  }

  void Remove(Row* row) {
    const std::uint64_t h = HashOf(row);
    std::size_t i = h & mask_;
    for (;; i = (i + 1) & mask_) {
      if (!slots_[i].head) break;
      if (slots_[i].head == row) break;
    }
    const bool is_head = slots_[i].head == row;
    if (Next(row) == row) {
      if (is_head) EraseAt(i);
    } else {
      linked_ -= Next(Next(row)) == row ? 2 : 1;
      Row* n = Next(row);
      Row* p = Prev(row);
      Next(p) = n;
      Prev(n) = p;
      if (is_head) slots_[i].head = n;
    }
    Prev(row) = Next(row) = nullptr;
  }

  // After the rows change places, every chain of two or more rows must be
  // in position order again and start at its first row. The plan is made
  // from the new order alone (by the writer, while readers still run); Apply
  // then only writes the links.
  struct ChainPlan {
    std::vector<std::array<Row*, 3>> links;  // row, next, prev
    std::vector<std::pair<std::size_t, Row*>> heads;  // slot, head
  };
  ChainPlan PlanReorder(const std::vector<Row*>& rows) const {
    ChainPlan plan;
    if (linked_ == 0) return plan;  // every key (or param) is its row's own
    std::unordered_map<const Row*, int> position;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Row* r = rows[i];
      if (Next(r) != nullptr && Next(r) != r) position.emplace(r, static_cast<int>(i));
    }
    std::unordered_set<const Row*> done;
    std::vector<std::pair<int, Row*>> placed;
    for (Row* r : rows) {
      if (Next(r) == nullptr || Next(r) == r || done.count(r)) continue;
      // The first member met in the new order becomes the chain's head.
      placed.clear();
      Row* x = r;
      do {
        placed.emplace_back(position.at(x), x);
        done.insert(x);
        x = Next(x);
      } while (x != r);
      std::sort(placed.begin(), placed.end());
      const std::size_t n = placed.size();
      for (std::size_t i = 0; i < n; ++i)
        plan.links.push_back({placed[i].second, placed[(i + 1) % n].second, placed[(i + n - 1) % n].second});
      Row* head = placed.front().second;
      for (std::size_t i = HashOf(head) & mask_; slots_[i].head; i = (i + 1) & mask_) {
        if (slots_[i].hash == HashOf(head) && SameKey(slots_[i].head, head)) {
          plan.heads.emplace_back(i, head);
          break;
        }
      }
    }
    return plan;
  }
  void ApplyReorder(const ChainPlan& plan) {
    for (const auto& l : plan.links) {
      Next(l[0]) = l[1];
      Prev(l[0]) = l[2];
    }
    for (const auto& [slot, head] : plan.heads) slots_[slot].head = head;
  }

  // The slot whose chain starts at `from` starts at `to` instead.
  void ReplaceHead(const Row* from, Row* to) {
    if (slots_.empty()) return;
    for (std::size_t i = HashOf(from) & mask_; slots_[i].head; i = (i + 1) & mask_) {
      if (slots_[i].head == from) {
        slots_[i].head = to;
        return;
      }
    }
  }

  void Clear() {
    slots_.clear();
    used_ = 0;
    mask_ = 0;
    linked_ = 0;
  }

  std::size_t Bytes() const { return slots_.capacity() * sizeof(Slot); }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    Row* head = nullptr;
  };

  void LinkAfter(Row* at, Row* row) {
    Row* n = Next(at);
    Next(at) = row;
    Prev(row) = at;
    Next(row) = n;
    Prev(n) = row;
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    const std::size_t cap = old.empty() ? 64 : old.size() * 2;
    slots_.assign(cap, Slot{});
    mask_ = cap - 1;
    for (const Slot& s : old) {
      if (!s.head) continue;
      std::size_t i = s.hash & mask_;
      while (slots_[i].head) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  // Backward-shift deletion keeps every probe sequence unbroken.
  void EraseAt(std::size_t i) {
    std::size_t j = i;
    for (;;) {
      j = (j + 1) & mask_;
      if (!slots_[j].head) break;
      const std::size_t home = slots_[j].hash & mask_;
      const bool movable = (i <= j) ? (home <= i || home > j) : (home <= i && home > j);
      if (movable) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Slot{};
    --used_;
  }

  Kind kind_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
  std::size_t linked_ = 0;  // rows in chains of two or more
};

}  // namespace detail

using namespace detail;  // NOLINT: this file is the store's implementation

// ---------------------------------------------------------------- RowRef

std::string_view RowRef::Cell(int column) const {
  return detail::CellOf(row_, column);
}
int RowRef::Image() const {
  return row_->image;
}
std::uint32_t RowRef::Param() const {
  return row_->param;
}

// ---------------------------------------------------------------- ListView

ListView::ListView()
    : arena_(std::make_unique<detail::RowArena>()),
      key_index_(std::make_unique<ChainIndex>(ChainIndex::kKey)),
      param_index_(std::make_unique<ChainIndex>(ChainIndex::kParam)) {}

ListView::~ListView() {
  FreeTreeLocked();
}

namespace {
std::string CutCaption(std::string_view s) {
  return std::string(s.size() > kMaxCaptionBytes ? s.substr(0, kMaxCaptionBytes) : s);
}
}  // namespace

int ListView::ColumnCount() const {
  return column_count_.load(std::memory_order_acquire);
}

std::string ListView::ColumnCaption(int column) const {
  std::shared_lock lk(rw_mutex_);
  if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
  return columns_[column].caption;
}

int ListView::ColumnWidth(int column) const {
  std::shared_lock lk(rw_mutex_);
  if (column < 0 || column >= static_cast<int>(columns_.size())) return 0;
  return columns_[column].width;
}

std::vector<ColumnInfo> ListView::Columns() const {
  std::shared_lock lk(rw_mutex_);
  return columns_;
}

int ListView::InsertColumn(int at, std::string_view caption, int width) {
  std::lock_guard wl(write_mutex_);
  std::unique_lock lk(rw_mutex_);
  const int n = static_cast<int>(columns_.size());
  if (n >= kMaxColumns) return -1;
  at = std::clamp(at, 0, n);
  columns_.insert(columns_.begin() + at, ColumnInfo{CutCaption(caption), width});
  column_count_.store(static_cast<int>(columns_.size()), std::memory_order_release);
  if (at < n && count_ > 0) {
    // Cells at and after `at` move one column right.
    std::vector<Row*> rows;
    CollectLocked(rows);
    for (Row*& r : rows) {
      std::string_view cells[kMaxColumns + 1];
      std::string_view old[kMaxColumns];
      const int cnt = detail::CellViews(r, old);
      if (cnt <= at) continue;
      int k = 0;
      for (int i = 0; i < cnt && k < kMaxColumns; ++i) {
        if (i == at) cells[k++] = {};
        if (k < kMaxColumns) cells[k++] = old[i];
      }
      detail::Row* moved = detail::NewRow(*arena_, std::span<const std::string_view>(cells, k), r);
      detail::FreeRow(*arena_, r);
      r = moved;
    }
    RebuildLocked(rows);
    ResyncSelectionLocked(rows);
  }
  Touch();
  return at;
}

bool ListView::DeleteColumn(int column) {
  std::lock_guard wl(write_mutex_);
  std::unique_lock lk(rw_mutex_);
  const int n = static_cast<int>(columns_.size());
  if (column < 0 || column >= n) return false;
  columns_.erase(columns_.begin() + column);
  column_count_.store(static_cast<int>(columns_.size()), std::memory_order_release);
  if (count_ > 0) {
    std::vector<Row*> rows;
    CollectLocked(rows);
    for (Row*& r : rows) {
      std::string_view old[kMaxColumns];
      const int cnt = detail::CellViews(r, old);
      if (cnt <= column) continue;
      std::string_view cells[kMaxColumns];
      int k = 0;
      for (int i = 0; i < cnt; ++i)
        if (i != column) cells[k++] = old[i];
      detail::Row* moved = detail::NewRow(*arena_, std::span<const std::string_view>(cells, k), r);
      detail::FreeRow(*arena_, r);
      r = moved;
    }
    RebuildLocked(rows);
    ResyncSelectionLocked(rows);
  }
  Touch();
  return true;
}

bool ListView::SetColumnCaption(int column, std::string_view caption) {
  std::unique_lock lk(rw_mutex_);
  if (column < 0 || column >= static_cast<int>(columns_.size())) return false;
  columns_[column].caption = CutCaption(caption);
  Touch();
  return true;
}

bool ListView::SetColumnWidth(int column, int width) {
  std::unique_lock lk(rw_mutex_);
  if (column < 0 || column >= static_cast<int>(columns_.size())) return false;
  columns_[column].width = width;
  Touch();
  return true;
}

// ---- tree internals (callers hold the exclusive or shared lock as needed)

Row* ListView::RowAtLocked(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  const Node* node = root_;
  auto rest = static_cast<std::uint32_t>(index);
  while (!node->is_leaf) {
    const auto* in = static_cast<const Inner*>(node);
    int i = 0;
    while (i < in->count - 1 && rest >= in->size[i]) rest -= in->size[i++];
    node = in->child[i];
  }
  return static_cast<const Leaf*>(node)->entry[rest];
}

int ListView::IndexOfLocked(const Row* row) const {
  const Leaf* leaf = row->leaf;
  int pos = 0;
  while (leaf->entry[pos] != row) ++pos;
  const Node* node = leaf;
  while (node->parent) {
    const Inner* p = node->parent;
    for (int i = 0; i < node->slot; ++i) pos += static_cast<int>(p->size[i]);
    node = p;
  }
  return pos;
}

namespace {

void SplitInner(Inner* in, Node** root);

void InsertChild(Inner* p, int at, Node* child, std::uint32_t size, Row* first, Node** root) {
  for (int i = p->count; i > at; --i) {
    p->child[i] = p->child[i - 1];
    p->size[i] = p->size[i - 1];
    p->entry[i] = p->entry[i - 1];
    p->fp[i] = p->fp[i - 1];
  }
  p->child[at] = child;
  p->size[at] = size;
  p->entry[at] = first;
  child->parent = p;
  ++p->count;
  for (int i = at; i < p->count; ++i) p->child[i]->slot = i;
  SetEntryKey(p, at);
  if (p->count == kInnerCap) SplitInner(p, root);
}

// Puts `right` after `left` in left's parent, making a new root if needed.
void AttachSibling(Node* left, Node* right, std::uint32_t right_size, Node** root) {
  if (!left->parent) {
    auto* r = new Inner();
    r->count = 2;
    r->child[0] = left;
    r->child[1] = right;
    r->size[0] = SubtreeSize(left);
    r->size[1] = right_size;
    r->entry[0] = FirstOf(left);
    r->entry[1] = FirstOf(right);
    left->parent = r;
    right->parent = r;
    left->slot = 0;
    right->slot = 1;
    RecomputeNode(r);
    *root = r;
    return;
  }
  Inner* p = left->parent;
  const int i = ChildIndex(p, left);
  p->size[i] -= right_size;
  InsertChild(p, i + 1, right, right_size, FirstOf(right), root);
}

void SplitInner(Inner* in, Node** root) {
  const int half = in->count / 2;
  auto* right = new Inner();
  std::uint32_t moved = 0;
  for (int i = half; i < in->count; ++i) {
    const int k = i - half;
    right->child[k] = in->child[i];
    right->size[k] = in->size[i];
    right->entry[k] = in->entry[i];
    right->fp[k] = in->fp[i];
    right->child[k]->parent = right;
    right->child[k]->slot = k;
    moved += in->size[i];
  }
  right->count = in->count - half;
  in->count = half;
  SplitPrefix(in, right);
  AttachSibling(in, right, moved, root);
}

void SplitLeaf(Leaf* leaf, Node** root) {
  const int half = leaf->count / 2;
  auto* right = new Leaf();
  for (int i = half; i < leaf->count; ++i) {
    right->entry[i - half] = leaf->entry[i];
    right->fp[i - half] = leaf->fp[i];
    right->entry[i - half]->leaf = right;
  }
  right->count = leaf->count - half;
  leaf->count = half;
  SplitPrefix(leaf, right);
  AttachSibling(leaf, right, static_cast<std::uint32_t>(right->count), root);
}

void LeafInsert(Leaf* leaf, int pos, Row* row, Node** root) {
  for (int i = leaf->count; i > pos; --i) {
    leaf->entry[i] = leaf->entry[i - 1];
    leaf->fp[i] = leaf->fp[i - 1];
  }
  leaf->entry[pos] = row;
  row->leaf = leaf;
  ++leaf->count;
  SetEntryKey(leaf, pos);
  AddToSizes(leaf, 1);
  if (pos == 0) UpdateFirst(leaf);
  if (leaf->count == kLeafCap) SplitLeaf(leaf, root);
}

}  // namespace

int ListView::InsertAtLocked(int position, Row* row) {
  if (!root_) root_ = new Leaf();
  position = std::clamp(position, 0, count_);
  Node* node = root_;
  auto rest = static_cast<std::uint32_t>(position);
  if (position == count_) {
    // Appending: straight down the right edge.
    while (!node->is_leaf) node = static_cast<Inner*>(node)->child[node->count - 1];
    LeafInsert(static_cast<Leaf*>(node), node->count, row, &root_);
    ++count_;
    return position;
  }
  while (!node->is_leaf) {
    auto* in = static_cast<Inner*>(node);
    int i = 0;
    while (i < in->count - 1 && rest > in->size[i]) rest -= in->size[i++];
    node = in->child[i];
  }
  LeafInsert(static_cast<Leaf*>(node), static_cast<int>(rest), row, &root_);
  ++count_;
  return position;
}

int ListView::InsertSortedLocked(Row* row) {
  if (!root_) return InsertAtLocked(0, row);
  const std::string_view key = detail::CellOf(row, 0);
  const bool desc = auto_sort_ == AutoSort::kDescending;
  Node* node = root_;
  int index = 0;
  while (!node->is_leaf) {
    auto* in = static_cast<Inner*>(node);
    // The last child whose first row does not come after the key.
    const int i = FirstPreceded(in, key, desc, 1) - 1;
    node = in->child[i];
    // The child's binary search reads its prefix and fingerprints: ask for
    // all of their cache lines at once rather than one miss per step.
    const char* head = reinterpret_cast<const char*>(node);
    for (std::size_t at = 0; at < offsetof(Node, entry); at += 64) __builtin_prefetch(head + at);
    const char* fps = reinterpret_cast<const char*>(node->fp);
    for (std::size_t at = 0; at < sizeof(node->fp); at += 64) __builtin_prefetch(fps + at);
    for (int k = 0; k < i; ++k) index += static_cast<int>(in->size[k]);
  }
  auto* leaf = static_cast<Leaf*>(node);
  const int pos = FirstPreceded(leaf, key, desc, 0);
  LeafInsert(leaf, pos, row, &root_);
  ++count_;
  return index + pos;
}

void ListView::UnlinkLocked(Row* row) {
  key_index_->Remove(row);
  param_index_->Remove(row);
  if (row->sel_slot >= 0) {
    Row* last = selected_.back();
    selected_[row->sel_slot] = last;
    last->sel_slot = row->sel_slot;
    selected_.pop_back();
    row->sel_slot = -1;
  }
  if (focused_ == row) focused_ = nullptr;

  Leaf* leaf = row->leaf;
  int pos = 0;
  while (leaf->entry[pos] != row) ++pos;
  for (int i = pos; i < leaf->count - 1; ++i) {
    leaf->entry[i] = leaf->entry[i + 1];
    leaf->fp[i] = leaf->fp[i + 1];
  }
  --leaf->count;
  AddToSizes(leaf, -1);
  --count_;
  if (leaf->count > 0) {
    if (pos == 0) UpdateFirst(leaf);
  } else {
    // Remove the empty leaf and any inner node it leaves empty.
    Node* dead = leaf;
    while (dead->parent && dead->parent->count == 1) dead = dead->parent;
    if (!dead->parent) {
      root_ = nullptr;
    } else {
      Inner* p = dead->parent;
      const int i = ChildIndex(p, dead);
      for (int k = i; k < p->count - 1; ++k) {
        p->child[k] = p->child[k + 1];
        p->size[k] = p->size[k + 1];
        p->entry[k] = p->entry[k + 1];
        p->fp[k] = p->fp[k + 1];
        p->child[k]->slot = k;
      }
      --p->count;
      if (i == 0) UpdateFirst(p);
    }
    // Free the dead chain of single-child nodes.
    Node* n = dead;
    while (n) {
      Node* next = n->is_leaf ? nullptr : static_cast<Inner*>(n)->child[0];
      FreeNode(n);
      n = next;
    }
  }
  // A root with a single inner child gives way to it.
  while (root_ && !root_->is_leaf && root_->count == 1) {
    auto* old = static_cast<Inner*>(root_);
    root_ = old->child[0];
    root_->parent = nullptr;
    delete old;
  }
  FreeRow(*arena_, row);
}

void ListView::CollectLocked(std::vector<Row*>& out) const {
  out.clear();
  out.reserve(static_cast<std::size_t>(count_));
  if (!root_) return;
  // Walk leaves left to right through the tree.
  std::vector<std::pair<const Node*, int>> stack;
  stack.emplace_back(root_, 0);
  while (!stack.empty()) {
    auto& [node, i] = stack.back();
    if (node->is_leaf) {
      const auto* l = static_cast<const Leaf*>(node);
      out.insert(out.end(), l->entry, l->entry + l->count);
      stack.pop_back();
      continue;
    }
    const auto* in = static_cast<const Inner*>(node);
    if (i == in->count) {
      stack.pop_back();
      continue;
    }
    const Node* c = in->child[i++];
    stack.emplace_back(c, 0);
  }
}

void ListView::FreeTreeLocked() {
  arena_->Reset();  // every row at once
  FreeNodes(root_);
  root_ = nullptr;
  count_ = 0;
}

// Rebuilds the tree and both chain indexes from rows in their new order.
namespace {

// A tree over rows in the given order, three-quarters full so that later
// insertions find room. It only reads the rows (their leaf pointers are set
// by the caller), so it can be built while readers still use the old tree.
Node* BuildTree(const std::vector<Row*>& rows) {
  if (rows.empty()) return nullptr;
  constexpr int kFill = kLeafCap * 3 / 4;
  std::vector<Node*> level;
  level.reserve(rows.size() / kFill + 1);
  for (std::size_t i = 0; i < rows.size(); i += kFill) {
    auto* l = new Leaf();
    const std::size_t end = std::min(rows.size(), i + kFill);
    for (std::size_t k = i; k < end; ++k) {
      l->entry[l->count++] = rows[k];
      __builtin_prefetch(BlobOf(rows[k]));  // the keys are read next
    }
    RecomputeNode(l);
    level.push_back(l);
  }
  constexpr int kInnerFill = kInnerCap * 3 / 4;
  while (level.size() > 1) {
    std::vector<Node*> up;
    for (std::size_t i = 0; i < level.size(); i += kInnerFill) {
      auto* in = new Inner();
      const std::size_t end = std::min(level.size(), i + kInnerFill);
      for (std::size_t k = i; k < end; ++k) {
        in->child[in->count] = level[k];
        in->size[in->count] = SubtreeSize(level[k]);
        in->entry[in->count] = FirstOf(level[k]);
        level[k]->parent = in;
        level[k]->slot = in->count;
        ++in->count;
      }
      RecomputeNode(in);
      up.push_back(in);
    }
    level.swap(up);
  }
  level[0]->parent = nullptr;
  return level[0];
}

void SetLeafPointers(Node* root) {
  if (!root) return;
  std::vector<Node*> stack{root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n->is_leaf) {
      for (int i = 0; i < n->count; ++i) n->entry[i]->leaf = static_cast<Leaf*>(n);
    } else {
      auto* in = static_cast<Inner*>(n);
      for (int i = 0; i < in->count; ++i) stack.push_back(in->child[i]);
    }
  }
}

}  // namespace

void ListView::RebuildLocked(std::vector<Row*>& rows, bool rehash) {
  FreeNodes(root_);  // the rows are reused
  root_ = BuildTree(rows);
  SetLeafPointers(root_);
  count_ = static_cast<int>(rows.size());
  key_index_->Clear();
  param_index_->Clear();
  for (Row* r : rows) {
    if (rehash) r->key_hash = HashFolded(detail::CellOf(r, 0));
    key_index_->Insert(r, true, [](const Row*) { return 0; });
    param_index_->Insert(r, true, [](const Row*) { return 0; });
  }
}

void ListView::ReorderWriterLocked(const std::vector<Row*>& rows) {
  // The new tree is built beside the old one; readers are held up only while
  // it is swapped in and the chains of rows sharing a key or param (kept in
  // position order) are put in their new order.
  Node* fresh = BuildTree(rows);
  const ChainIndex::ChainPlan keyPlan = key_index_->PlanReorder(rows);
  const ChainIndex::ChainPlan paramPlan = param_index_->PlanReorder(rows);
  Node* old = nullptr;
  {
    std::unique_lock lk(rw_mutex_);
    old = root_;
    root_ = fresh;
    SetLeafPointers(root_);
    key_index_->ApplyReorder(keyPlan);
    param_index_->ApplyReorder(paramPlan);
    Touch();
  }
  FreeNodes(old);
}

// Points every reference to `from` at `to` (a copy of it with other cells).
// `from` must still be linked in the tree, the chains and the selection.
void ListView::RelocateLocked(Row* from, Row* to) {
  Leaf* leaf = from->leaf;
  int pos = 0;
  while (leaf->entry[pos] != from) ++pos;
  leaf->entry[pos] = to;
  if (pos == 0) UpdateFirst(leaf);
  auto relink = [&](ChainIndex& index, Row* Row::*prev, Row* Row::*next) {
    if (!(from->*next)) return;  // not in this chain index
    if (from->*next == from) {
      to->*prev = to->*next = to;
    } else {
      (from->*prev)->*next = to;
      (from->*next)->*prev = to;
    }
    index.ReplaceHead(from, to);
  };
  relink(*key_index_, &Row::key_prev, &Row::key_next);
  relink(*param_index_, &Row::par_prev, &Row::par_next);
  if (from->sel_slot >= 0) selected_[from->sel_slot] = to;
  if (focused_ == from) focused_ = to;
}

void ListView::ResyncSelectionLocked(const std::vector<Row*>& rows) {
  selected_.clear();
  focused_ = nullptr;
  for (Row* r : rows) {
    r->sel_slot = -1;
    if (r->state & kRowSelected) {
      r->sel_slot = static_cast<std::int32_t>(selected_.size());
      selected_.push_back(r);
    }
    if (r->state & kRowFocused) focused_ = r;
  }
}

// ---- rows

int ListView::RowCount() const {
  std::shared_lock lk(rw_mutex_);
  return count_;
}

int ListView::InsertRow(int position, std::span<const std::string_view> cells, int image,
                        std::uint32_t param) {
  std::lock_guard wl(write_mutex_);
  return InsertRowWriterLocked(position, cells, image, param);
}

int ListView::InsertRowIfNew(int position, std::span<const std::string_view> cells, int image,
                             std::uint32_t param, bool matchCase) {
  std::lock_guard wl(write_mutex_);  // the index cannot change under us
  const std::string_view text0 = cells.empty() ? std::string_view() : CutCell(cells[0]);
  const std::uint64_t hash = HashFolded(text0);
  if (detail::Row* head = key_index_->HeadForText(text0, hash)) {
    if (!matchCase) return kDuplicateRow;
    detail::Row* r = head;
    do {
      if (detail::CellOf(r, 0) == text0) return kDuplicateRow;
      r = r->key_next;
    } while (r != head);
  }
  return InsertRowWriterLocked(position, cells, image, param, &hash);
}

int ListView::InsertRowWriterLocked(int position, std::span<const std::string_view> cells,
                                    int image, std::uint32_t param, const std::uint64_t* hash) {
  const std::size_t ncols = std::max<std::size_t>(1, ColumnCount());
  detail::Row* row = detail::NewRow(*arena_, cells.first(std::min(cells.size(), ncols)));
  row->image = image;
  row->param = param;
  row->key_hash = hash ? *hash : HashFolded(detail::CellOf(row, 0));
  std::unique_lock lk(rw_mutex_);
  if (count_ >= row_limit_) {
    detail::FreeRow(*arena_, row);
    return -1;
  }
  const int index = batch_.load(std::memory_order_relaxed) ? InsertAtLocked(count_, row)
                    : auto_sort_ == AutoSort::kOff        ? InsertAtLocked(position, row)
                                                          : InsertSortedLocked(row);
  const bool at_end = index == count_ - 1;
  auto index_of = [this](const Row* r) { return IndexOfLocked(r); };
  key_index_->Insert(row, at_end, index_of);
  param_index_->Insert(row, at_end, index_of);
  Touch();
  return index;
}

bool ListView::DeleteRow(int row) {
  std::lock_guard wl(write_mutex_);
  EndBatchWriterLocked();
  std::unique_lock lk(rw_mutex_);
  Row* r = RowAtLocked(row);
  if (!r) return false;
  UnlinkLocked(r);
  Touch();
  return true;
}

void ListView::DeleteAllRows() {
  std::lock_guard wl(write_mutex_);
  std::unique_lock lk(rw_mutex_);
  batch_.store(false, std::memory_order_release);
  FreeTreeLocked();
  key_index_->Clear();
  param_index_->Clear();
  selected_.clear();
  selected_.shrink_to_fit();
  focused_ = nullptr;
  Touch();
}

std::string ListView::CellText(int row, int column) const {
  std::shared_lock lk(rw_mutex_);
  const Row* r = RowAtLocked(row);
  return r ? std::string(detail::CellOf(r, column)) : std::string();
}

void ListView::WithCell(int row, int column, const std::function<void(std::string_view)>& f) const {
  std::shared_lock lk(rw_mutex_);
  const Row* r = RowAtLocked(row);
  f(r ? detail::CellOf(r, column) : std::string_view());
}

RowData ListView::GetRow(int row) const {
  std::shared_lock lk(rw_mutex_);
  RowData d;
  const detail::Row* r = RowAtLocked(row);
  if (!r) return d;
  const int n = detail::CellCount(r);
  for (int i = 0; i < n; ++i) d.cells.emplace_back(detail::CellOf(r, i));
  d.image = r->image;
  d.param = r->param;
  d.state = r->state;
  return d;
}

bool ListView::SetCellText(int row, int column, std::string_view text) {
  std::lock_guard wl(write_mutex_);
  if (column == 0) EndBatchWriterLocked();
  std::unique_lock lk(rw_mutex_);
  detail::Row* r = RowAtLocked(row);
  const int ncols = std::max(1, static_cast<int>(columns_.size()));
  if (!r || column < 0 || column >= ncols) return false;
  std::string_view cells[kMaxColumns];
  const int n = detail::CellViews(r, cells);
  if (column >= n && text.empty()) return true;
  cells[column] = text;
  const int k = std::max(n, column + 1);
  detail::Row* moved = detail::NewRow(*arena_, std::span<const std::string_view>(cells, k), r);
  if (column == 0) key_index_->Remove(r);
  RelocateLocked(r, moved);
  detail::FreeRow(*arena_, r);
  r = moved;
  if (column == 0) {
    Leaf* leaf = r->leaf;
    int pos = 0;
    while (leaf->entry[pos] != r) ++pos;
    SetEntryKey(leaf, pos);
    if (pos == 0) UpdateFirst(leaf);
    r->key_hash = HashFolded(detail::CellOf(r, 0));
    key_index_->Insert(r, false, [this](const detail::Row* x) { return IndexOfLocked(x); });
  }
  Touch();
  return true;
}

int ListView::Image(int row) const {
  std::shared_lock lk(rw_mutex_);
  const detail::Row* r = RowAtLocked(row);
  return r ? r->image : 0;
}

bool ListView::SetImage(int row, int image) {
  std::lock_guard wl(write_mutex_);  // a running sort may read images
  std::unique_lock lk(rw_mutex_);
  detail::Row* r = RowAtLocked(row);
  if (!r) return false;
  r->image = image;
  Touch();
  return true;
}

std::uint32_t ListView::Param(int row) const {
  std::shared_lock lk(rw_mutex_);
  const detail::Row* r = RowAtLocked(row);
  return r ? r->param : 0;
}

bool ListView::SetParam(int row, std::uint32_t param) {
  std::lock_guard wl(write_mutex_);
  std::unique_lock lk(rw_mutex_);
  detail::Row* r = RowAtLocked(row);
  if (!r) return false;
  param_index_->Remove(r);
  r->param = param;
  param_index_->Insert(r, false, [this](const detail::Row* x) { return IndexOfLocked(x); });
  Touch();
  return true;
}

// ---- state bits. These take only the reader-writer lock, not the writer
// mutex, so a view can select rows while a sort compares.

std::uint32_t ListView::State(int row) const {
  std::shared_lock lk(rw_mutex_);
  const detail::Row* r = RowAtLocked(row);
  return r ? r->state : 0;
}

bool ListView::SetState(int row, std::uint32_t mask, std::uint32_t bits) {
  std::unique_lock lk(rw_mutex_);
  auto apply = [&](detail::Row* r) {
    const std::uint32_t next = (r->state & ~mask) | (bits & mask);
    if ((next & kRowSelected) && r->sel_slot < 0) {
      r->sel_slot = static_cast<std::int32_t>(selected_.size());
      selected_.push_back(r);
    } else if (!(next & kRowSelected) && r->sel_slot >= 0) {
      detail::Row* last = selected_.back();
      selected_[r->sel_slot] = last;
      last->sel_slot = r->sel_slot;
      selected_.pop_back();
      r->sel_slot = -1;
    }
    if ((next & kRowFocused) && focused_ != r) {
      if (focused_) focused_->state &= ~kRowFocused;
      focused_ = r;
    } else if (!(next & kRowFocused) && focused_ == r) {
      focused_ = nullptr;
    }
    r->state = next;
  };
  if (row == -1) {
    if ((mask & ~(kRowSelected | kRowFocused)) == 0 && !(bits & mask)) {
      // Clearing selection/focus touches only the rows that have them.
      std::vector<detail::Row*> sel = selected_;
      for (detail::Row* r : sel) apply(r);
      if (focused_) apply(focused_);
    } else {
      std::vector<detail::Row*> rows;
      CollectLocked(rows);
      for (detail::Row* r : rows) apply(r);
    }
    Touch();
    return true;
  }
  detail::Row* r = RowAtLocked(row);
  if (!r) return false;
  apply(r);
  Touch();
  return true;
}

int ListView::NextWithState(int start, std::uint32_t mask) const {
  std::shared_lock lk(rw_mutex_);
  if (start < -1) start = -1;  // any negative start means from the top
  if (mask == 0) return start + 1 < count_ ? start + 1 : -1;
  int best = -1;
  auto consider = [&](const detail::Row* r) {
    if ((r->state & mask) != mask) return;
    const int idx = IndexOfLocked(r);
    if (idx > start && (best < 0 || idx < best)) best = idx;
  };
  if (mask & kRowFocused) {
    if (focused_) consider(focused_);
    return best;
  }
  // Few selected rows: ask each for its index. Many: the next one is near.
  if ((mask & kRowSelected) && selected_.size() * 16 < static_cast<std::size_t>(count_ - start)) {
    for (const detail::Row* r : selected_) consider(r);
    return best;
  }
  for (int i = start + 1; i < count_; ++i)
    if ((RowAtLocked(i)->state & mask) == mask) return i;
  return -1;
}

int ListView::SelectedCount() const {
  std::shared_lock lk(rw_mutex_);
  return static_cast<int>(selected_.size());
}

// ---- lookups

namespace {
// The first row of a position-ordered chain whose index is above `start`.
template <class IndexOf, class Prev, class Next>
int FirstAfter(detail::Row* head, int start, const IndexOf& index_of, const Prev& prev,
               const Next& next) {
  if (!head) return -1;
  if (start < 0) return index_of(head);
  detail::Row* r = detail::FirstGreater(head, start, index_of, prev, next);
  return r ? index_of(r) : -1;
}
}  // namespace

int ListView::FindExact(std::string_view text, int start) const {
  std::shared_lock lk(rw_mutex_);
  detail::Row* head = key_index_->HeadForText(text);
  return FirstAfter(
      head, start, [this](const detail::Row* r) { return IndexOfLocked(r); },
      [](detail::Row* r) { return r->key_prev; }, [](detail::Row* r) { return r->key_next; });
}

int ListView::FindParam(std::uint32_t param, int start, bool wrap) const {
  std::shared_lock lk(rw_mutex_);
  detail::Row* head = param_index_->HeadForParam(param);
  if (!head) return -1;
  int found = FirstAfter(
      head, start, [this](const detail::Row* r) { return IndexOfLocked(r); },
      [](detail::Row* r) { return r->par_prev; }, [](detail::Row* r) { return r->par_next; });
  if (found < 0 && wrap) found = IndexOfLocked(head);
  return found;
}

int ListView::FindContaining(std::string_view folded_needle, int start) const {
  // The scan's order and its stop at an empty row are those of the sorted
  // rows. (Closing a batch changes no row, only where they stand.)
  if (InSortedBatch()) const_cast<ListView*>(this)->EndSortedBatch();
  std::shared_lock lk(rw_mutex_);
  const int from = start < 0 ? 0 : start + 1;
  if (from >= count_) return -1;
  // Walk the leaves from the start row on.
  const detail::Row* first = RowAtLocked(from);
  const Leaf* leaf = first->leaf;
  int pos = 0;
  while (leaf->entry[pos] != first) ++pos;
  std::string folded;
  for (int i = from; leaf;) {
    for (; pos < leaf->count; ++pos, ++i) {
      const std::string_view cell = detail::CellOf(leaf->entry[pos], 0);
      if (cell.empty()) return -1;
      if (detail::FoldedContains(cell, folded_needle, folded)) return i;
    }
    leaf = NextLeaf(leaf);
    pos = 0;
  }
  return -1;
}

void ListView::ForEachRow(const std::function<void(int, const RowRef&)>& f) const {
  // In slices, so that a writer waiting for the store is not held up long.
  constexpr int kSlice = 1 << 14;
  for (int from = 0;; from += kSlice) {
    std::shared_lock lk(rw_mutex_);
    if (from >= count_) return;
    const detail::Row* first = RowAtLocked(from);
    const Leaf* leaf = first->leaf;
    int pos = 0;
    while (leaf->entry[pos] != first) ++pos;
    const int end = std::min(count_, from + kSlice);
    for (int i = from; leaf && i < end;) {
      for (; pos < leaf->count && i < end; ++pos, ++i) {
        // Rows in sorted order lie anywhere in memory: ask for a few ahead.
        if (pos + 8 < leaf->count) __builtin_prefetch(BlobOf(leaf->entry[pos + 8]));
        f(i, RowRef(leaf->entry[pos]));
      }
      leaf = NextLeaf(leaf);
      pos = 0;
    }
  }
}

bool ListView::Reorder(const std::vector<int>& order) {
  std::lock_guard wl(write_mutex_);
  EndBatchWriterLocked();
  std::vector<detail::Row*> rows;
  {
    std::shared_lock lk(rw_mutex_);
    CollectLocked(rows);
  }
  if (order.size() != rows.size()) return false;
  std::vector<detail::Row*> sorted(rows.size());
  std::vector<bool> used(rows.size(), false);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int from = order[i];
    if (from < 0 || static_cast<std::size_t>(from) >= rows.size() || used[from]) return false;
    used[from] = true;
    sorted[i] = rows[static_cast<std::size_t>(from)];
  }
  ReorderWriterLocked(sorted);
  return true;
}

// ---- order

AutoSort ListView::GetAutoSort() const {
  std::shared_lock lk(rw_mutex_);
  return auto_sort_;
}

void ListView::SetAutoSort(AutoSort mode) {
  // Like the style bit it models, this only decides where later rows go; the
  // rows already there keep their order.
  std::lock_guard wl(write_mutex_);
  EndBatchWriterLocked();
  std::unique_lock lk(rw_mutex_);
  auto_sort_ = mode;
}

bool ListView::Sort(const Compare& compare, const std::function<bool()>& stop) {
  std::lock_guard wl(write_mutex_);  // no structural change until we are done
  EndBatchWriterLocked();
  std::vector<detail::Row*> rows;
  {
    std::shared_lock lk(rw_mutex_);
    CollectLocked(rows);
  }
  // Bottom-up merge sort: stable, and bounded whatever the comparison answers
  // (an inconsistent comparison only yields some permutation).
  bool stopped = false;
  std::size_t polls = 0;
  auto before = [&](detail::Row* b, detail::Row* a) {  // true: b goes before a
    if (stopped) return false;
    if (stop && (++polls & 63) == 0 && stop()) {
      stopped = true;
      return false;
    }
    return compare(RowRef(b), RowRef(a)) < 0;
  };
  std::vector<detail::Row*> tmp(rows.size());
  const std::size_t n = rows.size();
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(n, lo + width);
      const std::size_t hi = std::min(n, lo + 2 * width);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = before(rows[j], rows[i]) ? rows[j++] : rows[i++];
      while (i < mid) tmp[k++] = rows[i++];
      while (j < hi) tmp[k++] = rows[j++];
    }
    rows.swap(tmp);
  }
  ReorderWriterLocked(rows);
  return !stopped;
}

bool ListView::SortIndexed(const IndexCompare& compare, const std::function<bool()>& stop) {
  std::lock_guard wl(write_mutex_);  // no structural change until we are done
  EndBatchWriterLocked();
  std::vector<detail::Row*> rows;
  {
    std::shared_lock lk(rw_mutex_);
    CollectLocked(rows);
  }
  const std::size_t n = rows.size();
  std::vector<int> order(n), tmp(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
  bool stopped = false;
  std::size_t polls = 0;
  auto before = [&](int b, int a) {
    if (stopped) return false;
    if (stop && (++polls & 1023) == 0 && stop()) {
      stopped = true;
      return false;
    }
    return compare(b, a) < 0;
  };
  // Bottom-up merge sort, stable and bounded as in Sort.
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(n, lo + width);
      const std::size_t hi = std::min(n, lo + 2 * width);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = before(order[j], order[i]) ? order[j++] : order[i++];
      while (i < mid) tmp[k++] = order[i++];
      while (j < hi) tmp[k++] = order[j++];
    }
    order.swap(tmp);
  }
  std::vector<detail::Row*> sorted(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = rows[static_cast<std::size_t>(order[i])];
  ReorderWriterLocked(sorted);
  return !stopped;
}

// ---- sorted batches

namespace {

// 15 folded bytes of a key from `at` on, zero-padded past its end, as two
// words that order as the bytes do; the lowest byte holds min(bytes left,
// 15), so that a key that ends sorts before one that goes on.
struct SortKey {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  std::uint32_t index = 0;
};

void KeyAt(std::string_view key, std::size_t at, SortKey& k) {
  const std::size_t left = key.size() > at ? key.size() - at : 0;
  if (left >= 16) {
    std::uint64_t a, b;
    std::memcpy(&a, key.data() + at, 8);
    std::memcpy(&b, key.data() + at + 8, 8);
    k.hi = __builtin_bswap64(FoldWord(a));
    k.lo = (__builtin_bswap64(FoldWord(b)) & ~0xFFull) | 15;
    return;
  }
  unsigned char bytes[16] = {};
  const std::size_t take = std::min<std::size_t>(left, 15);
  for (std::size_t i = 0; i < take; ++i)
    bytes[i] = FoldByte(static_cast<unsigned char>(key[at + i]));
  bytes[15] = static_cast<unsigned char>(take);
  std::uint64_t a, b;
  std::memcpy(&a, bytes, 8);
  std::memcpy(&b, bytes + 8, 8);
  k.hi = __builtin_bswap64(a);
  k.lo = __builtin_bswap64(b);
}

// Puts rows in stable order of their folded column 0 (as CompareFolded
// orders it; descending keeps equal keys in their order too). Sorts 15-byte
// slices of the keys, then each run of rows that tie on a full slice by its
// next slice, so that long shared beginnings (addresses of one site) cost a
// pass over that run, not a comparison of whole texts per step.
// Whether a's slice goes before b's (in ascending or descending order).
bool SliceBefore(const SortKey& a, const SortKey& b, bool desc) {
  if (a.hi != b.hi) return desc ? a.hi > b.hi : a.hi < b.hi;
  return desc ? a.lo > b.lo : a.lo < b.lo;
}

// Sorts keys[begin, end) (their first slices taken) as SortRowsByKey does.
void SortKeyRange(std::vector<SortKey>& keys, const std::vector<Row*>& rows, std::size_t begin,
                  std::size_t end, bool desc) {
  const auto before = [desc](const SortKey& a, const SortKey& b) {
    if (a.hi != b.hi || a.lo != b.lo) return SliceBefore(a, b, desc);
    return a.index < b.index;
  };
  struct Run {
    std::size_t begin, end, at;
  };
  std::vector<Run> runs{{begin, end, 0}};
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    std::size_t at = run.at;
    if (at > 0) {
      // The rows of a run lie anywhere in memory: ask for a few ahead.
      const auto ahead = [&](std::size_t i) {
        if (i + 8 < run.end) {
          const unsigned char* blob = BlobOf(rows[keys[i + 8].index]);
          __builtin_prefetch(blob);
          __builtin_prefetch(blob + at);
        }
      };
      // The run shares its first `at` bytes; skip whatever more it shares.
      const std::string_view first = CellOf(rows[keys[run.begin].index], 0).substr(at);
      std::size_t common = first.size();
      for (std::size_t i = run.begin + 1; i < run.end && common > 0; ++i) {
        ahead(i);
        common = std::min(common, FoldedCommonPrefix(
                                      first, CellOf(rows[keys[i].index], 0).substr(at)));
      }
      at += common;
      for (std::size_t i = run.begin; i < run.end; ++i) {
        ahead(i);
        KeyAt(CellOf(rows[keys[i].index], 0), at, keys[i]);
      }
    }
    std::sort(keys.begin() + static_cast<std::ptrdiff_t>(run.begin),
              keys.begin() + static_cast<std::ptrdiff_t>(run.end), before);
    // Rows tying on a slice of 15 bytes go on to the next slice; a shorter
    // slice that ties means equal keys, already in their order.
    for (std::size_t i = run.begin; i < run.end;) {
      std::size_t j = i + 1;
      while (j < run.end && keys[j].hi == keys[i].hi && keys[j].lo == keys[i].lo) ++j;
      if (j - i > 1 && (keys[i].lo & 0xFF) == 15) runs.push_back({i, j, at + 15});
      i = j;
    }
  }
}

void SortRowsByKey(std::vector<Row*>& rows, bool desc) {
  const std::size_t n = rows.size();
  std::vector<SortKey> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys[i].index = static_cast<std::uint32_t>(i);
    KeyAt(CellOf(rows[i], 0), 0, keys[i]);
  }
  // Many rows: split them at a middle first slice (rows that tie on it stay
  // together) and sort the two sides on two cores.
  std::size_t middle = 0;
  if (n >= (std::size_t{1} << 16)) {
    std::vector<SortKey> sample;
    for (std::size_t i = 0; i < n; i += n / 255) sample.push_back(keys[i]);
    const auto slice = [desc](const SortKey& a, const SortKey& b) {
      return SliceBefore(a, b, desc);
    };
    std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2),
                     sample.end(), slice);
    const SortKey pivot = sample[sample.size() / 2];
    middle = static_cast<std::size_t>(
        std::partition(keys.begin(), keys.end(), [&](const SortKey& k) { return slice(k, pivot); }) -
        keys.begin());
  }
  bool split = false;
  if (middle > 0 && middle < n) {
    try {
      std::thread other([&] { SortKeyRange(keys, rows, middle, n, desc); });
      SortKeyRange(keys, rows, 0, middle, desc);
      other.join();
      split = true;
    } catch (const std::system_error&) {
      // one core it is
    }
  }
  if (!split) SortKeyRange(keys, rows, 0, n, desc);
  std::vector<Row*> sorted(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = rows[keys[i].index];
  rows.swap(sorted);
}

}  // namespace

void ListView::BeginSortedBatch() {
  std::lock_guard wl(write_mutex_);
  std::unique_lock lk(rw_mutex_);
  batch_.store(count_ == 0 && auto_sort_ != AutoSort::kOff, std::memory_order_release);
}

void ListView::EndSortedBatch() {
  std::lock_guard wl(write_mutex_);
  EndBatchWriterLocked();
}

void ListView::EndBatchWriterLocked() {
  if (!batch_.load(std::memory_order_acquire)) return;
  std::vector<detail::Row*> rows;
  {
    std::shared_lock lk(rw_mutex_);
    CollectLocked(rows);
  }
  // Auto-sort puts a row after the rows that compare equal: the stable sort
  // of the rows in the order they came is that order.
  SortRowsByKey(rows, auto_sort_ == AutoSort::kDescending);
  ReorderWriterLocked(rows);
  std::unique_lock lk(rw_mutex_);
  batch_.store(false, std::memory_order_release);
}

bool ListView::BatchHasRowContaining(std::string_view folded_needle,
                                     const std::string_view* exact) const {
  // Sorted ascending, rows with an empty column 0 come first and end
  // FindContaining's scan at once; descending, they come last, after every
  // row that can hold the needle. Otherwise the scan meets every row.
  std::shared_lock lk(rw_mutex_);
  const bool emptyEnds = auto_sort_ != AutoSort::kDescending;
  std::vector<detail::Row*> rows;
  CollectLocked(rows);
  bool found = false;
  std::string folded;
  for (const detail::Row* r : rows) {
    const std::string_view cell = detail::CellOf(r, 0);
    if (cell.empty()) {
      if (emptyEnds) return false;
      continue;
    }
    if (found || (exact && cell != *exact)) continue;
    found = detail::FoldedContains(cell, folded_needle, folded);
  }
  return found;
}

void ListView::SetRowLimit(int limit) {
  std::unique_lock lk(rw_mutex_);
  row_limit_ = limit;
}

std::size_t ListView::MemoryBytes() const {
  std::shared_lock lk(rw_mutex_);
  std::vector<detail::Row*> rows;
  CollectLocked(rows);
  std::size_t bytes = 0;
  for (const detail::Row* r : rows) bytes += detail::RowBytes(r);
  bytes += static_cast<std::size_t>(count_) * sizeof(void*) * 4 / 3;  // leaf slots
  return bytes + key_index_->Bytes() + param_index_->Bytes() + selected_.capacity() * sizeof(void*);
}

}  // namespace lt
