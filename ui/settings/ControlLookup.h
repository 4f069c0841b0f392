// Finding a control of the dialog by window id and kind.
#pragma once

#include <wx/window.h>

// First descendant of `root` with this id that is a T (several windows may share an id: a row
// label and its control).
template <typename T>
T* FindControl(wxWindow* root, int id)
{
    for (wxWindow* child : root->GetChildren()) {
        if (child->GetId() == id) {
            if (T* found = dynamic_cast<T*>(child))
                return found;
        }
        if (T* found = FindControl<T>(child, id))
            return found;
    }
    return nullptr;
}
