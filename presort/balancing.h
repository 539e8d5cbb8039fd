#pragma once
// Container balancing: sacks that hold more pieces than one sack may carry are split into sacks
// of about equal size, packages and ZIP groups being split where a boundary falls inside them.
// Also the table operations that do the surgery, row by row.
#include "jobdata/context.h"
#include "jobdata/mailing.h"

namespace presort {

// Splits every container that holds more pieces than a sack may carry (mailtype line 7, the
// largest sack weight in pounds, and the piece weight) and at least twice the sack minimum into
// as many sacks of about equal size as are needed. The last step of every sort.
//
// When a sack carries no more pieces than the bundle minimum (pieces so heavy that the capacity
// works out at 0 or less) no number of sacks satisfies the rule, and the container stays whole.
// A sack is never left empty: when its share cannot hold a bundle of the minimum size, it keeps
// its share (at least one piece) and the rest goes on to the next sack.
//
// Works on the whole tables at once and renumbers the rows once at the end; the result is the
// one the row operations below give when applied one split at a time.
void bagShuffle(jobdata::Mailing& mailing, const jobdata::Context& context);

// Splits every Bound Printed Matter irregular package that holds more pieces than the largest
// bundle (maxPiecesPerPackage): each split-off part follows its package in the same container.
// Run by the presort driver after the levels for "BIP" below 160 ounces.
void splitLongBundles(jobdata::Mailing& mailing, const jobdata::Context& context);

// Splits package p: row p keeps its count - n pieces, a new package of n pieces (its other
// columns copied from p) is made at row p+1 in container bag, and p's ZIP groups are divided:
// whole groups move from the last row backwards while they fit, and a group is split when no
// whole group fills the rest. Every later package number moves up by one. Throws
// std::out_of_range unless 1 <= n < pkgCount of p.
void pkgSplit(jobdata::JobTables& tables, int p, int n, int bag);

// Moves n pieces of the last ZIP group of package p into a new group of package p+1 placed right
// after it. Throws std::out_of_range when p has no ZIP group or n is not below its count.
void splitZipGroup(jobdata::JobTables& tables, int p, int n);

// Makes an empty copy of container b at row b+1; every later container number moves up by one.
void InsertEmptyBag(jobdata::JobTables& tables, int b);

} // namespace presort
