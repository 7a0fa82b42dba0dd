// Page tables for tests: every page starts unmapped (reads 0, writes are
// dropped and counted); Map gives a guest page a zeroed 64 KB host page in
// all six tables. The destructor frees the pages and clears the tables.
#pragma once

#include <cstdint>
#include <vector>

class GuestPages {
 public:
  GuestPages();
  ~GuestPages();
  GuestPages(const GuestPages&) = delete;
  GuestPages& operator=(const GuestPages&) = delete;

  // Maps the 64 KB page holding `address`; returns its host page.
  uint8_t* Map(uint32_t address);
  // The host byte behind a mapped guest address.
  uint8_t* Host(uint32_t address);

  static uint32_t UnmappedAccesses();

 private:
  std::vector<void*> pages_;
};
