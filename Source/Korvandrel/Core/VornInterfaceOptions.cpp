#include "Korvandrel/Core/VornInterfaceOptions.h"

namespace
{
	bool bDeployFXOption = true;
	bool bViolenceOption = true;
	int32 CameraShakeLevelOption = 2;
}

bool VornInterfaceOptions::GetDeployFX() { return bDeployFXOption; }
void VornInterfaceOptions::SetDeployFX(bool bOn) { bDeployFXOption = bOn; }
bool VornInterfaceOptions::GetViolence() { return bViolenceOption; }
void VornInterfaceOptions::SetViolence(bool bOn) { bViolenceOption = bOn; }
int32 VornInterfaceOptions::GetCameraShakeLevel() { return CameraShakeLevelOption; }
void VornInterfaceOptions::SetCameraShakeLevel(int32 Level) { CameraShakeLevelOption = Level < 0 ? 0 : (Level > 2 ? 2 : Level); }
