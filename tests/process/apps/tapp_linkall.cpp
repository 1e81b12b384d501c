// Refers to every intrinsic, so that a build fails when one is missing.
#include <fbrt/intrinsics.h>

// Puts the address of each listed function into one table and returns 0 when none of them is null,
// otherwise 1. Nothing in the table is called, so the run itself exercises no device. The real
// check comes earlier: a name without a declaration stops the compiler, and one declared but not
// defined stops the linker.
extern "C" std::int32_t progrm() {
  // The casts to void* let functions with different signatures share one array. A new intrinsic is
  // covered only once it is added here.
  static void* const all[] = {
      (void*)intr0,   (void*)intr1,   (void*)intr2,   (void*)intr3,   (void*)intr4,
      (void*)intr5,   (void*)intr6,   (void*)intr7,   (void*)intr8,   (void*)intr9,
      (void*)intr10,  (void*)intr11,  (void*)intr12,  (void*)intr12a, (void*)intr12b,
      (void*)intr13,  (void*)intr14,  (void*)intr15,  (void*)intr16,  (void*)intr17,
      (void*)intr18,  (void*)intr19,  (void*)intr20,  (void*)intr21,  (void*)intr22,
      (void*)intr23,  (void*)intr24,  (void*)intr25,  (void*)intr26,  (void*)intr27,
      (void*)intr29,  (void*)intr32,  (void*)intr33,  (void*)intr39,  (void*)intr40,
      (void*)intr41,  (void*)intr42,  (void*)intr43,  (void*)intr44,  (void*)intr45,
      (void*)intr46,  (void*)intr47,  (void*)intr48,  (void*)intr49,  (void*)intr50,
      (void*)intr51,  (void*)intr52,  (void*)intr53,  (void*)intr54,  (void*)intr55,
      (void*)intr56,  (void*)intr57,  (void*)intr58,  (void*)intr59,  (void*)intr60,
      (void*)intr61,  (void*)intr62,  (void*)intr63,  (void*)intr69,  (void*)intr70,
      (void*)intr71,  (void*)intr72,  (void*)intr73,  (void*)intr74,  (void*)intr75,
      (void*)intr76,  (void*)intr77,  (void*)intr78,  (void*)intr79,  (void*)intr81,
      (void*)intr82,  (void*)intr83,  (void*)intr84,  (void*)intr85,  (void*)intr86,
      (void*)intr87,  (void*)intr88,  (void*)intr89,  (void*)intr90,  (void*)intr91,
      (void*)intr92,  (void*)intr93,  (void*)intr94,  (void*)intr95,  (void*)intr96,
      (void*)intr97,  (void*)intr98,  (void*)intr99,  (void*)intr100, (void*)intr101,
      (void*)intr102, (void*)intr103, (void*)intr255, (void*)mkarray, (void*)sdivx,
  };
  std::int32_t n = 0;
  // The comparison adds 1 for a non-null address and 0 for a null one.
  for (void* p : all) n += p != nullptr;
  // The expected count comes from the array itself, now 95, so adding entries needs no change
  // here.
  return n == static_cast<std::int32_t>(sizeof all / sizeof all[0]) ? 0 : 1;
}
