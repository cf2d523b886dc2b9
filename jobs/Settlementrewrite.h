// Turning a period report in the list into a settlement report: the titles
// are relabelled and the line with the device's number becomes the line the
// printer draws the fiscal mark on.
#pragma once

#include <string>
#include <vector>

// Every line holding "RAPORT OKRESOWY" becomes the settlement title; then, as
// many times as titles were relabelled, each from the line after the one
// last replaced: the first line with "FISKALNY" in its first 13 characters
// becomes the centred "FISKALNY", the first with "ŁĄCZNY" in its first 15
// the centred "ŁĄCZNY", and the first with `numberKey` in its first 13 the
// fiscal-mark line ("         ESCX  " and the key). An empty key relabels no
// number line. Returns the number of titles relabelled.
int RelabelSettlementRows(std::vector<std::string>& rows, const std::string& numberKey);
