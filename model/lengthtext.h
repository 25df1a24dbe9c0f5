#pragma once
// Length text: every length the user reads in cut lists, labels and reports,
// written in the panel-length units, rounding and precision of the program
// settings, and the rounded value that the counts use.
#include <string>

// The text of a length in feet. feet_out + inches_out / 12 is the rounded
// length (inches_out is 0 for decimal feet, whole-foot precision and metric;
// metric lengths come back in feet).
std::string length_to_text(double feet, double& feet_out, double& inches_out);
std::string length_to_text(double feet);

// The length rounded as length_to_text shows it (feet_out + inches_out /
// 12), without its text.
void round_length(double feet, double& feet_out, double& inches_out);
// The length rounded as length_to_text shows it, in feet.
double round_length_feet(double feet);

// Rounds in place: to the nearest integer (half away from zero) when
// round_nearest is set, else up when the fraction exceeds 0.05.
void round_length_value(double& value, int round_nearest);

// Whole inches and the nearest eighth, then the inch mark: "3 1/8\"".
std::string inches_fraction_text(double inches);
