// The selected run of a list: where printing and copying of the selected
// lines start and end.
#pragma once

class QAbstractItemView;

// first: the first selected item at or after the caret item minus the number
// of selected items minus 1 (0 at least); last: the last item of the unbroken
// run of selected items that starts at first. When nothing is selected there,
// both are the item count. A null list gives 0 and 0.
void GetSelectedRun(const QAbstractItemView* box, int* first, int* last);
