// The area table of the guest address space, written into the six page
// tables by the memory map.
#pragma once

// Fills every entry of the six tables in build form: an area handler as its
// plain address, a system-RAM page as its host address with bit 31 set.
// FlipPageTables then turns them into the final form.
void FillPageTablesForBuild();

// Points every entry of the six tables, in final form, at the unmapped area.
void ResetPageTables();
