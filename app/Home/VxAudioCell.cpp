/*
 * Flips the check button first, then reports its new state with the row number, provided the cell
 * has an index path and a living delegate.
 */
#include "Home/VxAudioCell.h"

#include "Common/Widgets/PurperEvent.h"

#include "ui/Button.h"

void VxAudioCell::tapCheck()
{
    checkBtn->setSelected(!checkBtn->isSelected());
    if (indexPath && delegate.lock())
        delegate.lock()->transfer(PurperEvent::withState(PurperEvent::Case::select,
                                                         checkBtn->isSelected(), indexPath->row));
}
