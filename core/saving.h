// Versioned saved objects, saved lists and polymorphic collections.
//
// Every stored object is a blob: double Version, double MinCompatableVersion, then the payload
// that WriteParams writes.  A parent embeds a child as Int64 length + blob, so each blob
// carries its own length and a damaged or newer child never breaks the read of its parent.
//
// Ownership: objects are owned by their parent (std::unique_ptr or an owning list) and freed
// by the destructor, which frees owned children first.  "ClearAndFree" of the historic design
// is the destructor; ClearAndFree(ptr) below is its null-safe free-function form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/errors.h"
#include "core/iostream.h"
#include "core/streams.h"

namespace zt {

class TSavingObj {
 public:
  TSavingObj() = default;
  TSavingObj(const TSavingObj&) = delete;
  TSavingObj& operator=(const TSavingObj&) = delete;
  virtual ~TSavingObj() = default;

  double Version() const { return FVersion; }
  double MinCompatableVersion() const { return FMinCompatableVersion; }
  void SetVersion(double v) { FVersion = v; }
  void SetMinCompatableVersion(double v) { FMinCompatableVersion = v; }
  int ObjectType() const { return FObjectType; }
  void SetObjectType(int t) { FObjectType = t; }

  // The version found in the last blob read into this object; 0 when nothing was read.
  double ReadVers = 0;

  // True only for this very object unless a class compares contents.
  virtual bool IsEqualTo(const TSavingObj* obj) const { return obj == this; }

  // The payload.  Every override calls the inherited operation first, then writes its own
  // fields in a fixed order; ReadParams reads them back in the same order, straight into the
  // members, so the fields read before a failure keep their new values.
  virtual void WriteParams(TMemoryStream& stream, TIOStream& sw) const {}
  virtual void ReadParams(TMemoryStream& stream, TIOStream& sw) {}

  // A new, fully initialised empty object of the same class (the virtual constructor).
  // Mandatory: a class without its own factory would silently copy into a default object.
  // Use ZT_SAVING_CLASS(TClass) in each concrete class.
  virtual std::unique_ptr<TSavingObj> CreateX() const = 0;

  // The blob: header + payload, owned by the caller, positioned at its end.
  std::unique_ptr<TMemoryStream> GetInStream() const;
  // Reads a blob from the first byte of `stream`.  Never fails towards the caller: any error
  // ends the read silently and keeps what was read so far.
  void GetFromStream(TMemoryStream& stream);
  void GetFromStreamAndFreeStream(std::unique_ptr<TMemoryStream> stream);
  // As GetFromStream, but answers whether the blob was read whole: false when it is shorter than
  // its header or the read of its payload failed (what was read stays, as there).  A blob of a
  // newer layout, left unread by the version rule, is no damage.
  bool GetFromStreamWhole(TMemoryStream& stream);
  // Copies the stored state of `source` into this object (under this object's version rule).
  virtual void Assign(const TSavingObj& source);
  // Deep copy through the blob; raises EAbstractError when the class has no factory of its own.
  std::unique_ptr<TSavingObj> GetFullCopy() const;

  // Undo mementos: the bare payload, no header, no version check, ReadVers untouched.
  // WritePayload writes it at the stream's position, ReadPayload reads it from the first byte.
  std::unique_ptr<TMemoryStream> GetPayloadStream() const;
  void WritePayload(TMemoryStream& stream) const;
  void ReadPayload(TMemoryStream& stream);

  // Embeds `child` into `sw` as Int64 length + blob, and reads such a block into `child`.
  static void WriteChild(TIOStream& sw, const TSavingObj& child);
  static void ReadChild(TIOStream& sw, TSavingObj& child);
  // ReadChild that answers whether the child was read whole (GetFromStreamWhole); a block that
  // runs past the data raises, as with ReadChild.
  static bool ReadChildWhole(TIOStream& sw, TSavingObj& child);

  // Ver is ThanVers or newer (tolerance 0.005); true when either is NaN.
  static bool IsVersionHigher(double ver, double thanVers);
  // Ver is ThanVers or older (tolerance 0.005); true when either is NaN.
  static bool IsVersionLower(double ver, double thanVers);
  bool IsSavedByPrevVersion(double newVersion) const { return IsVersionLower(ReadVers, newVersion); }

 protected:
  double FVersion = 0;
  double FMinCompatableVersion = 0;
  int FObjectType = 0;
};

// Declares the class's own factory.  Put it in the public part of every concrete saved class.
#define ZT_SAVING_CLASS(TClass)                                                        \
  std::unique_ptr<::zt::TSavingObj> CreateX() const override {                         \
    static_assert(std::is_same_v<TClass, std::remove_cvref_t<decltype(*this)>>,        \
                  "ZT_SAVING_CLASS names the wrong class");                            \
    return ::zt::NewObj<TClass>();                                                     \
  }

// Two-phase construction: a virtual Init cannot reach a derived class from a constructor in
// C++, so objects whose construction runs a virtual Init are made through NewObj, which calls
// AfterConstruction() once the object is complete.
class TInitHook {
 public:
  virtual ~TInitHook() = default;
  virtual void AfterConstruction() {}
};

template <class T, class... A>
std::unique_ptr<T> NewObj(A&&... args) {
  auto p = std::make_unique<T>(std::forward<A>(args)...);
  if constexpr (std::is_base_of_v<TInitHook, T>) static_cast<TInitHook*>(p.get())->AfterConstruction();
  return p;
}

template <class T>
std::unique_ptr<T> FullCopy(const T& obj) {
  auto copy = obj.GetFullCopy();
  return std::unique_ptr<T>(static_cast<T*>(copy.release()));
}

// Null-safe free: the historic ClearAndFree called on no object does nothing.
template <class T>
void ClearAndFree(std::unique_ptr<T>& p) {
  p.reset();
}

// ---------------------------------------------------------------------------------------------
// A stored list of objects of one kind.  An owning list frees its items (first to last) when it
// is destroyed; Delete, Remove, Clear and Extract hand ownership back to the caller.
class TSavingObjs : public TSavingObj {
 public:
  explicit TSavingObjs(bool ownsItems) : owns_(ownsItems) {}
  ~TSavingObjs() override;

  bool OwnsItems() const { return owns_; }

  int Count() const { return static_cast<int>(FItems.size()); }
  TSavingObj* Get(int i) const;
  TSavingObj* operator[](int i) const { return Get(i); }
  TSavingObj* Last() const;
  int IndexOf(const TSavingObj* item) const;

  virtual int Add(TSavingObj* item);
  int Add(std::unique_ptr<TSavingObj> item) { return Add(item.release()); }
  int AddIfNotInList(TSavingObj* item);
  // Adds every item of `items` (shared, not copied; do not use on an owning list).
  void Attach(const TSavingObjs& items);
  void Insert(int index, TSavingObj* item);
  virtual void Put(int index, TSavingObj* item);
  void Delete(int index);
  void Exchange(int i, int j);
  virtual int Remove(const TSavingObj* item);
  void Clear() { FItems.clear(); }
  // Removes item i and returns it owned.
  std::unique_ptr<TSavingObj> Extract(int index);
  // Frees and removes item i (owning lists).
  void DeleteAndFree(int index);
  // Frees every item (first to last) and empties the list.
  void ClearAndFreeItems();

  // A non-owning list of the same items in the same order (the historic copy shares items).
  std::unique_ptr<TSavingObjs> CopyList() const;

  bool IsEqualTo(const TSavingObj* obj) const override;
  bool IsHasIdenticalObjectsToList(const TSavingObjs& list) const;
  void ResortAs(const TSavingObjs& list);
  int CountItemsToSave() const;

  virtual bool IsNeedToSave(const TSavingObj* item) const { return true; }
  // A new empty item of the list's kind, ready to be read into; nullptr skips the stored item.
  virtual std::unique_ptr<TSavingObj> CreateChild() const = 0;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

  const std::vector<TSavingObj*>& Items() const { return FItems; }

  // What the last ReadParams of a stored list met (not stored): the count stated in front of the
  // items (-1 when none could be read), the stored items it took (fewer than stated when the list
  // ended early), and how many of those were damaged: a block that could not be read whole, or
  // one an item of its own layout did not fill (its stated size is not what its content used).
  // Nothing is judged here; a caller that asks clears the facts before the read, so that a list
  // left unread by the version rule shows Stated -1.
  struct TReadFacts {
    int Stated = -1;
    int Taken = 0;
    int Damaged = 0;
  };
  TReadFacts LastRead;

 protected:
  std::vector<TSavingObj*> FItems;
  bool owns_;
  void CheckIndex(int i) const;
  // Told of each stored item ReadParams has read (its block, and whether it was read whole).  A
  // list whose items cannot be damaged alone overrides it; by default a failure inside an item
  // keeps what was read and goes unnoticed.
  virtual void ItemRead(const TSavingObj& item, const TMemoryStream& block, bool whole) {}
  // Whether an item's block is damaged: it could not be read whole, or the item is of the layout
  // it was written in and did not use its block to the last byte (the block's stated size is not
  // what its content used).  An item of another layout may leave bytes it does not know.
  static bool ItemBlockDamaged(const TSavingObj& item, const TMemoryStream& block, bool whole);
};

// Typed access on top of a list base.
template <class Item, class Base = TSavingObjs>
class TTypedSavingList : public Base {
 public:
  using Base::Base;
  Item* Get(int i) const { return static_cast<Item*>(Base::Get(i)); }
  Item* operator[](int i) const { return Get(i); }
  Item* Last() const { return static_cast<Item*>(Base::Last()); }
  std::unique_ptr<Item> Extract(int i) { return std::unique_ptr<Item>(static_cast<Item*>(Base::Extract(i).release())); }
};

// ---------------------------------------------------------------------------------------------
class TSavingCollectionItem : public TSavingObj {
 public:
  // The stored class name (trimmed); part of the file format, compared case-sensitively.
  virtual std::string GetSavingClassName() const = 0;
};

// A polymorphic stored list: each item's class name is stored before its blob and the item is
// recreated from that name.  Items of unknown classes are skipped on reading.  An owning
// collection frees its items from the last to the first.
class TSavingCollection : public TSavingObjs {
 public:
  using TSavingObjs::TSavingObjs;
  ~TSavingCollection() override;

  // A new empty item of the named class, or nullptr when the collection does not know it.
  virtual std::unique_ptr<TSavingCollectionItem> CreateChildByClassName(const std::string& name) const = 0;
  std::unique_ptr<TSavingObj> CreateChild() const override { throw EAbstractError(); }

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

}  // namespace zt
