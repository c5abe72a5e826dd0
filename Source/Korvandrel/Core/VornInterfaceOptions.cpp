#include "Korvandrel/Core/VornInterfaceOptions.h"

namespace
{
	bool bDeployFXOption = true;
	bool bViolenceOption = true;
}

bool VornInterfaceOptions::GetDeployFX() { return bDeployFXOption; }
void VornInterfaceOptions::SetDeployFX(bool bOn) { bDeployFXOption = bOn; }
bool VornInterfaceOptions::GetViolence() { return bViolenceOption; }
void VornInterfaceOptions::SetViolence(bool bOn) { bViolenceOption = bOn; }
