// DynamicPtrArrayClass: an array that owns its elements (archive files found
// on disk, lines of a module directory listing). Elements are handed in as
// new-made pointers and deleted by Clear, Delete and the destructor. A
// comparison function, when given, keeps the array in order for InsertSorted
// and Sort.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class DynamicPtrArrayClass {
 public:
  // Negative when a comes before b, 0 when equal, positive after.
  using Comparator = int (*)(const T* a, const T* b);

  explicit DynamicPtrArrayClass(Comparator comparator = nullptr) : comparator_(comparator) {}
  ~DynamicPtrArrayClass() { Clear(); }
  DynamicPtrArrayClass(const DynamicPtrArrayClass&) = delete;
  DynamicPtrArrayClass& operator=(const DynamicPtrArrayClass&) = delete;

  // Deletes every element and empties the array.
  void Clear() { items_.clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }

  // The element at i, or null outside 0..Count()-1.
  T* At(int i) const {
    return (i >= 0 && i < Count()) ? items_[static_cast<std::size_t>(i)].get() : nullptr;
  }
  T* operator[](int i) const { return At(i); }

  // Takes ownership of item (null is ignored) and appends it.
  void Add(T* item) {
    std::unique_ptr<T> owned(item);
    if (owned) items_.push_back(std::move(owned));
  }
  // Takes ownership and inserts before index (clipped to 0..Count()).
  void Insert(int index, T* item) {
    std::unique_ptr<T> owned(item);
    if (!owned) return;
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, std::move(owned));
  }
  // Takes ownership and inserts after every element that does not come after
  // it; appends when there is no comparator. Returns the index.
  int InsertSorted(T* item) {
    std::unique_ptr<T> owned(item);
    if (!owned) return -1;
    auto at = items_.end();
    if (comparator_) {
      at = std::upper_bound(items_.begin(), items_.end(), owned,
                            [this](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
                              return comparator_(a.get(), b.get()) < 0;
                            });
    }
    at = items_.insert(at, std::move(owned));
    return static_cast<int>(at - items_.begin());
  }
  // Deletes the element at i (nothing outside the range).
  void Delete(int i) {
    if (i >= 0 && i < Count()) items_.erase(items_.begin() + i);
  }
  // Orders the elements by the comparator, equal ones keeping their order;
  // nothing without a comparator.
  void Sort() {
    if (!comparator_) return;
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
                       return comparator_(a.get(), b.get()) < 0;
                     });
  }

  Comparator GetComparator() const { return comparator_; }
  void SetComparator(Comparator comparator) { comparator_ = comparator; }

 private:
  std::vector<std::unique_ptr<T>> items_;
  Comparator comparator_;
};
