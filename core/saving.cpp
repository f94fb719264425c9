/*
 * A blob is two doubles, the version and the minimum compatible version, followed by the payload
 * from WriteParams. GetInStream builds a blob and GetFromStreamWhole reads one back. Assign and
 * GetFullCopy copy by this round trip. TSavingObjs holds raw item pointers, freed only when owns_
 * is set. It writes a count and then each item as a length-prefixed child block; when reading, it
 * creates items through CreateChild and tallies LastRead. TSavingCollection writes a class name
 * before each block, so that reading can create the right kind of item.
 */
#include "core/saving.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "core/textutil.h"

namespace zt {

// ---- TSavingObj -------------------------------------------------------------------------------

namespace {

// The blob (header + payload) at the position of `stream`, through `sw` which wraps it.
void WriteBlob(const TSavingObj& obj, TMemoryStream& stream, TIOStream& sw) {
  // Two doubles; this is the 16-byte header that GetFromStreamWhole checks for.
  sw.Write(obj.Version());
  sw.Write(obj.MinCompatableVersion());
  obj.WriteParams(stream, sw);
}

}  // namespace

std::unique_ptr<TMemoryStream> TSavingObj::GetInStream() const {
  auto ms = std::make_unique<TMemoryStream>();
  TIOStream sw(*ms);
  WriteBlob(*this, *ms, sw);
  return ms;
}

// A damaged blob ends its own read; what was read stays, the caller goes on.
void TSavingObj::GetFromStream(TMemoryStream& stream) { (void)GetFromStreamWhole(stream); }

// Returns false when fewer than 16 bytes are left or when anything throws. The payload is read
// only when this object's minimum compatible version is at least the stored one, within 0.0001, or
// when either is NaN. Example: own 1.5 and stored 2.0 skip ReadParams but still return true, with
// only ReadVers set.
bool TSavingObj::GetFromStreamWhole(TMemoryStream& stream) {
  try {
    stream.SetPosition(0);
    TIOStream sw(stream);
    double v = 0, m = 0;
    if (stream.Remaining() < 16) return false;
    sw.Read(v);
    sw.Read(m);
    // Set before ReadParams, so ReadParams can branch on the version of the written data.
    ReadVers = v;
    if (FMinCompatableVersion >= m - 0.0001 || std::isnan(FMinCompatableVersion) || std::isnan(m))
      ReadParams(stream, sw);
  } catch (...) {
    return false;
  }
  return true;
}

void TSavingObj::GetFromStreamAndFreeStream(std::unique_ptr<TMemoryStream> stream) {
  if (stream) GetFromStream(*stream);
}

// Copies by writing the source and reading it back; a damaged read is ignored, as in
// GetFromStream.
void TSavingObj::Assign(const TSavingObj& source) { GetFromStreamAndFreeStream(source.GetInStream()); }

// CreateX must return exactly this dynamic type; a subclass that inherits its parent's factory
// raises EAbstractError instead of being copied as its base.
std::unique_ptr<TSavingObj> TSavingObj::GetFullCopy() const {
  auto copy = CreateX();
  if (!copy || typeid(*copy) != typeid(*this))
    throw EAbstractError("Abstract Error: " + std::string(typeid(*this).name()) + " has no copy factory of its own");
  copy->GetFromStreamAndFreeStream(GetInStream());
  return copy;
}

// Payload only, with no version header; ReadPayload rewinds to 0 and reads it back.
std::unique_ptr<TMemoryStream> TSavingObj::GetPayloadStream() const {
  auto ms = std::make_unique<TMemoryStream>();
  WritePayload(*ms);
  return ms;
}

void TSavingObj::WritePayload(TMemoryStream& stream) const {
  TIOStream sw(stream);
  WriteParams(stream, sw);
}

void TSavingObj::ReadPayload(TMemoryStream& stream) {
  stream.SetPosition(0);
  TIOStream sw(stream);
  ReadParams(stream, sw);
}

void TSavingObj::WriteChild(TIOStream& sw, const TSavingObj& child) {
  // Appending to a memory stream, the child is written in place behind a length that is filled
  // in afterwards: the same bytes as a blob made apart and copied in, without making and copying
  // a blob at every level of nesting (a document's orbitals sit four levels down).
  auto* mem = dynamic_cast<TMemoryStream*>(&sw.Stream());
  // Writing in place is only possible when appending to a memory stream; anywhere else the block
  // would overwrite the bytes that follow.
  if (!mem || mem->Position() != mem->Size()) {
    sw.WriteAndFreeMemoryStream(child.GetInStream());
    return;
  }
  const int64_t start = mem->Position();
  // An 8-byte placeholder for the length.
  sw.WriteInt64(0);
  WriteBlob(child, *mem, sw);
  const int64_t end = mem->Size();
  mem->SetPosition(start);
  // Example: start 100 and a 40-byte blob give end 148, and a length of 148 - 100 - 8 = 40.
  sw.WriteInt64(end - start - 8);
  mem->SetPosition(end);
}

void TSavingObj::ReadChild(TIOStream& sw, TSavingObj& child) { child.GetFromStreamAndFreeStream(sw.ReadChildBlock()); }

// Unlike ReadChild, this reports whether the child's blob was read whole.
bool TSavingObj::ReadChildWhole(TIOStream& sw, TSavingObj& child) { return child.GetFromStreamWhole(*sw.ReadMemoryStream()); }

// Tolerance 0.005: IsVersionHigher(1.995, 2.0) is true. NaN on either side satisfies both tests.
bool TSavingObj::IsVersionHigher(double ver, double thanVers) {
  if (std::isnan(ver) || std::isnan(thanVers)) return true;
  return ver >= thanVers - 0.005;
}

bool TSavingObj::IsVersionLower(double ver, double thanVers) {
  if (std::isnan(ver) || std::isnan(thanVers)) return true;
  return ver <= thanVers + 0.005;
}

// ---- TSavingObjs ------------------------------------------------------------------------------

TSavingObjs::~TSavingObjs() {
  // Lists made by CopyList share items and do not own them, so they free nothing.
  if (owns_) ClearAndFreeItems();
}

void TSavingObjs::CheckIndex(int i) const {
  CheckListIndex(i, Count());
}

TSavingObj* TSavingObjs::Get(int i) const {
  CheckIndex(i);
  return FItems[i];
}

TSavingObj* TSavingObjs::Last() const {
  // An empty list raises EListError(-1).
  if (FItems.empty()) throw EListError(-1);
  return FItems.back();
}

int TSavingObjs::IndexOf(const TSavingObj* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Does not check for duplicates; AddIfNotInList does.
int TSavingObjs::Add(TSavingObj* item) {
  FItems.push_back(item);
  return Count() - 1;
}

int TSavingObjs::AddIfNotInList(TSavingObj* item) {
  const int i = IndexOf(item);
  return i >= 0 ? i : Add(item);
}

void TSavingObjs::Attach(const TSavingObjs& items) {
  for (auto* p : items.FItems) Add(p);
}

void TSavingObjs::Insert(int index, TSavingObj* item) {
  // Index may equal Count, which inserts at the end.
  CheckListIndex(index, Count() + 1);
  FItems.insert(FItems.begin() + index, item);
}

void TSavingObjs::Put(int index, TSavingObj* item) {
  CheckIndex(index);
  FItems[index] = item;
}

void TSavingObjs::Delete(int index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
}

void TSavingObjs::Exchange(int i, int j) {
  CheckIndex(i);
  CheckIndex(j);
  std::swap(FItems[i], FItems[j]);
}

int TSavingObjs::Remove(const TSavingObj* item) {
  const int i = IndexOf(item);
  if (i >= 0) FItems.erase(FItems.begin() + i);
  return i;
}

// The item leaves the list and the returned pointer owns it.
std::unique_ptr<TSavingObj> TSavingObjs::Extract(int index) {
  CheckIndex(index);
  TSavingObj* p = FItems[index];
  FItems.erase(FItems.begin() + index);
  return std::unique_ptr<TSavingObj>(p);
}

void TSavingObjs::DeleteAndFree(int index) { Extract(index).reset(); }

void TSavingObjs::ClearAndFreeItems() {
  // FItems is emptied before any delete runs.
  std::vector<TSavingObj*> items;
  items.swap(FItems);
  for (auto* p : items) delete p;
}

// A list of the same dynamic kind that shares the item pointers, with versions 0. Ownership moves
// from base to copy by release, so only one holder exists at a time.
std::unique_ptr<TSavingObjs> TSavingObjs::CopyList() const {
  auto base = CreateX();
  auto* list = dynamic_cast<TSavingObjs*>(base.get());
  if (!list) throw EAbstractError();
  base.release();
  std::unique_ptr<TSavingObjs> copy(list);
  copy->owns_ = false;  // the items stay with this list
  copy->SetVersion(0);
  copy->SetMinCompatableVersion(0);
  for (auto* p : FItems) copy->Add(p);
  return copy;
}

// Compares items pairwise by position, so order matters.
bool TSavingObjs::IsEqualTo(const TSavingObj* obj) const {
  auto* other = dynamic_cast<const TSavingObjs*>(obj);
  if (!other || other->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!FItems[i]->IsEqualTo(other->FItems[i])) return false;
  return true;
}

bool TSavingObjs::IsHasIdenticalObjectsToList(const TSavingObjs& list) const {
  if (list.Count() != Count()) return false;
  // Compares pointers, not contents, and ignores order.
  for (auto* p : list.FItems)
    if (IndexOf(p) < 0) return false;
  return true;
}

void TSavingObjs::ResortAs(const TSavingObjs& list) {
  // Adopts the other list's order only when it holds the same pointers; otherwise the list is left
  // unchanged.
  if (!IsHasIdenticalObjectsToList(list)) return;
  FItems.clear();
  for (auto* p : list.FItems) FItems.push_back(p);
}

int TSavingObjs::CountItemsToSave() const {
  int k = 0;
  for (auto* p : FItems)
    if (IsNeedToSave(p)) ++k;
  return k;
}

void TSavingObjs::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  // The count uses the same IsNeedToSave filter as the loop, so it equals the number of blocks
  // written.
  sw.Write(static_cast<int32_t>(CountItemsToSave()));
  for (auto* p : FItems)
    if (IsNeedToSave(p)) WriteChild(sw, *p);
}

// Damaged when the read failed, or when the stored version equals the item's own version within
// 0.005 and yet bytes of the block remain unread. Leftover bytes under a different version are not
// counted.
bool TSavingObjs::ItemBlockDamaged(const TSavingObj& item, const TMemoryStream& block, bool whole) {
  if (!whole) return true;
  const bool sameLayout = std::fabs(item.ReadVers - item.Version()) <= 0.005;
  return sameLayout && block.Position() != block.Size();
}

void TSavingObjs::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  LastRead = {};
  int32_t k = 0;
  // A negative count is damage, not an empty list.
  if (sw.ReadRaw(&k, 4) != 4 || k < 0) throw EReadError();
  LastRead.Stated = k;
  for (int32_t i = 0; i < k; ++i) {
    auto block = sw.ReadChildBlock();  // a missing block ends the list
    ++LastRead.Taken;
    // CreateChild may return null.
    auto item = CreateChild();
    if (!item) continue;  // a list that keeps no items of this kind skips the block
    const bool whole = item->GetFromStreamWhole(*block);
    if (ItemBlockDamaged(*item, *block, whole)) ++LastRead.Damaged;
    // ItemRead runs before the item joins the list.
    ItemRead(*item, *block, whole);
    Add(item.release());
  }
}

// ---- TSavingCollection --------------------------------------------------------------------------

TSavingCollection::~TSavingCollection() {
  if (owns_) {
    // collections free their items from the last to the first
    while (!FItems.empty()) {
      TSavingObj* p = FItems.back();
      FItems.pop_back();
      delete p;
    }
  }
}

void TSavingCollection::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);  // replaces the plain list payload
  sw.Write(static_cast<int32_t>(CountItemsToSave()));
  for (auto* p : FItems) {
    if (!IsNeedToSave(p)) continue;
    auto* item = dynamic_cast<const TSavingCollectionItem*>(p);
    // Items that are not TSavingCollectionItem get an empty class name.
    sw.Write(item ? Trim(item->GetSavingClassName()) : std::string());
    WriteChild(sw, *p);
  }
}

void TSavingCollection::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  LastRead = {};
  int32_t k = 0;
  if (sw.ReadRaw(&k, 4) != 4) throw EReadError();
  // Unlike TSavingObjs, a negative count is not an error here: the loop does not run and Stated
  // stays 0.
  if (k >= 0) LastRead.Stated = k;
  for (int32_t i = 0; i < k; ++i) {
    std::string name;
    sw.Read(name);
    // The name comes before its block, so it must be read first.
    auto item = CreateChildByClassName(name);
    auto block = sw.ReadChildBlock();  // consumed even when the class is unknown
    ++LastRead.Taken;
    if (!item) continue;
    if (ItemBlockDamaged(*item, *block, item->GetFromStreamWhole(*block))) ++LastRead.Damaged;
    Add(item.release());
  }
}

}  // namespace zt
