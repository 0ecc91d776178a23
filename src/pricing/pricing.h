// Prices brought to a market's precision (a count of decimal places) by writing them as decimal
// text and reading the text back, so that prices compared for equality are produced alike.
#pragma once

namespace pricing {

// `x` correctly rounded to `prec` decimal places (an exact tie to the even digit).
double RoundToPrecision(double x, int prec);

// price × multiplier, rounded once as a whole to `prec` decimal places.
double Multiply(double price, double multiplier, int prec);

}  // namespace pricing
