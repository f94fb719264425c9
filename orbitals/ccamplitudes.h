// The tables of largest coupled-cluster amplitudes that a CFOUR output prints.
//
// CFOUR prints, per spin case, the largest T1 and T2 amplitudes three to a line:
//   "[  3       6    ] 0.01544 [  5       7    ]-0.00310 [  2       6    ] 0.00028"
//   "[  5   5   7   7]-0.05851 [  3   3   6   6]-0.03621 [  5   3   7   6] 0.03546"
// each entry 26 characters wide (i in characters 3–5, j 7–9, a 11–13, b 15–17, the coefficient
// 19–26, counted after one blank is put in front of the line), a rule, and then
//   "Norm of T1AA vector (        4 symmetry allowed elements):  0.0157525758."
// Only the last table of each header is read (the converged amplitudes come after the MP2 guess).
#pragma once

#include <string>

namespace zt {

class TCorrelatedWaveFunction;

// Appends one amplitude vector per table found ("Largest T1 amplitudes for spin case AA",
// "... T2 ... AA", "... T1 ... BB", "... T2 ... BB", "... T2 ... AB", in this order) to the
// wave function; vectors already there are kept.  Title: the header without its colon; level 1
// for T1, 2 for T2; Norm: the number after the colon of the line after the rule, without the
// line's last character; orbital references: the printed number minus 1, with the spins of the
// table (AA 1, BB 2, AB: i and a 1, j and b 2).  Every table line gives three amplitudes.
// A file that cannot be opened raises EInOutError and adds nothing; the end of the file inside a
// table raises EFileEnded; an entry that is not a number, or a line shorter than three entries,
// raises EConvertError.  The vectors completed before a failure stay; the one being read is
// dropped.
void ReadFromCfourOUT(TCorrelatedWaveFunction& waveFunction, const std::string& fileName);

}  // namespace zt
