// The slots of the object-array cast wrapper: each acts on the wrapped
// array through that array's own table, so the wrapper follows the array
// when Redim, Insert or Remove replace its buffer. Stores (Set, SetFast,
// Insert) first check the object against the wrapper's class.
#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/RuntimeArrayClasses.h"
#include "Universal/assertToDebugStr.h"

namespace {

// The wrapped array's slot; the compiler calls only slots the shape has.
template <typename F>
F Target(RuntimeArrayCastWrapper* wrapper, RuntimeArraySlot slot) {
  // F has to match the slot's signature in ArrayOfObject::LinearMethods, since
  // RuntimeCreateArrayCastWrapper wraps only arrays with that table; hence one index per access.
  F fn = ArraySlot<F>(wrapper->wrappedArray, slot);
  QX_ASSERT(fn != nullptr);
  return fn;
}

bool MayStore(RuntimeArrayCastWrapper* wrapper, RuntimeObject* value) {
  // Null belongs to no class but may be stored in an element, so it passes before the class test.
  if (!value || RuntimeObjectIsa(value, wrapper->elementClass)) return true;
  // The raise can return here, so callers must skip the store on false.
  RaiseIllegalCastException();
  return false;
}

using GetFunction = RuntimeObject* (*)(RuntimeArrayObject*, int32_t);
using SetFunction = void (*)(RuntimeArrayObject*, RuntimeObject*, int32_t);

}  // namespace

RuntimeObject* ObjectArrayCastWrapper::Get(RuntimeArrayCastWrapper* wrapper, int32_t i) {
  // The bounds check and the new reference on the result come from the wrapped array's own Get.
  return Target<GetFunction>(wrapper, kArraySlotGet)(wrapper->wrappedArray, i);
}

void ObjectArrayCastWrapper::Set(RuntimeArrayCastWrapper* wrapper, RuntimeObject* value, int32_t i) {
  // The class is tested before the index: a wrong object at a bad index raises only the illegal
  // cast.
  if (MayStore(wrapper, value)) Target<SetFunction>(wrapper, kArraySlotSet)(wrapper->wrappedArray, value, i);
}

RuntimeObject* ObjectArrayCastWrapper::GetFast(RuntimeArrayCastWrapper* wrapper, int32_t i) {
  return Target<GetFunction>(wrapper, kArraySlotGetFast)(wrapper->wrappedArray, i);
}

void ObjectArrayCastWrapper::SetFast(RuntimeArrayCastWrapper* wrapper, RuntimeObject* value,
                                     int32_t i) {
  // Fast drops only the bounds check; the class test stays.
  if (MayStore(wrapper, value))
    Target<SetFunction>(wrapper, kArraySlotSetFast)(wrapper->wrappedArray, value, i);
}

void ObjectArrayCastWrapper::Redim(RuntimeArrayCastWrapper* wrapper, int32_t newUpperBound) {
  Target<void (*)(RuntimeArrayObject*, int32_t)>(wrapper, kArraySlotRedim)(wrapper->wrappedArray,
                                                                           newUpperBound);
}

void ObjectArrayCastWrapper::Insert(RuntimeArrayCastWrapper* wrapper, int32_t index,
                                    RuntimeObject* value) {
  // The slot takes the index before the value, the reverse of Set. With bound 4, index 5 appends.
  if (MayStore(wrapper, value))
    Target<void (*)(RuntimeArrayObject*, int32_t, RuntimeObject*)>(wrapper, kArraySlotInsert)(
        wrapper->wrappedArray, index, value);
}

void ObjectArrayCastWrapper::Remove(RuntimeArrayCastWrapper* wrapper, int32_t index) {
  Target<void (*)(RuntimeArrayObject*, int32_t)>(wrapper, kArraySlotRemove)(wrapper->wrappedArray,
                                                                            index);
}

void ObjectArrayCastWrapper::Shuffle(RuntimeArrayCastWrapper* wrapper) {
  Target<void (*)(RuntimeArrayObject*)>(wrapper, kArraySlotShuffle)(wrapper->wrappedArray);
}

int32_t ObjectArrayCastWrapper::IndexOf(RuntimeArrayCastWrapper* wrapper, RuntimeObject* value,
                                        int32_t start) {
  // Nothing is stored, so no class test is needed: an object of another class is simply compared
  // by reference. With bound 4, start -1 searches positions 0 to 4, while start 5 raises and
  // yields -1.
  return Target<int32_t (*)(RuntimeArrayObject*, RuntimeObject*, int32_t)>(wrapper, kArraySlotIndexOf)(
      wrapper->wrappedArray, value, start);
}

int32_t ObjectArrayCastWrapper::Ubound(RuntimeArrayCastWrapper* wrapper, int32_t d) {
  return Target<int32_t (*)(RuntimeArrayObject*, int32_t)>(wrapper, kArraySlotUbound)(
      wrapper->wrappedArray, d);
}

void ObjectArrayCastWrapper::Destructor(RuntimeArrayCastWrapper* wrapper) {
  RuntimeArrayObject* wrapped = wrapper->wrappedArray;
  // Cleared before the unlock, because releasing the last reference can run code that must not
  // find the array still attached here.
  wrapper->wrappedArray = nullptr;
  // Gives back the reference taken when the wrapper was made. The wrapper's buffer field is only a
  // copy of the array's pointer, so it is not freed here.
  RuntimeUnlockArray(reinterpret_cast<RuntimeArray*>(wrapped));
}

int32_t ObjectArrayCastWrapper::ElementSize(RuntimeArrayCastWrapper* wrapper) {
  return Target<int32_t (*)(RuntimeArrayObject*)>(wrapper, kArraySlotElementSize)(wrapper->wrappedArray);
}
