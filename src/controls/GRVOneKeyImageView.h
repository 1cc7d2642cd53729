#pragma once

#include "GRVOneKeyPart.h"

// The icon of a one-key card (38 x 32).
class GRVOneKeyImageView : public GRVOneKeyPart
{
public:
    explicit GRVOneKeyImageView(QWidget *parent = nullptr)
        : GRVOneKeyPart(parent)
    {
        setAlignment(Qt::AlignCenter);
    }
};
