// The system report written into the header of every log: architecture, machine, processor,
// graphics devices, operating system, memory and local volumes. Every line ends with a line break.
#pragma once

#include <ostream>
#include <string>

void getAllSystemInfo(std::wostream& out);
// "     - System : " with the machine lines and the processor lines.
void getSystemInfos(std::wostream& out);
void getOSVersion(std::wostream& out);
void getRamInformations(std::wostream& out);
// The volume lines (the last part of the report).
void getDriveInfos(std::wostream& out);

// Model, processor type, processor count and graphics lines of this machine.
std::wstring getMachineInfos();
std::wstring displayGraphicsInfo();
std::wstring getLinuxVersion();
std::wstring getRamInfos();
std::wstring getLocalDriveInfos();

// The same texts from given sources, so any machine's files can be reported.
namespace bvSystemReport {
// Model (may be empty), /proc/cpuinfo text and the count of processors online.
std::wstring machineLines(const std::string& model, const std::string& cpuinfoText,
                          long onlineProcessors);
// Display devices under a /sys tree; names from a PCI id list when that file exists.
std::wstring graphicsLines(const std::string& sysRoot, const std::string& pciIdsFile);
std::wstring osVersionLine(const std::string& osReleaseText, const std::string& kernelRelease);
std::wstring ramLines(const std::string& meminfoText, const std::string& processStatusText);
// Every local volume of a mount table file, with its sizes.
std::wstring driveLines(const std::string& mountTableFile);
// False for pseudo, memory-backed and network file systems.
bool isLocalVolumeType(const std::string& type);
}  // namespace bvSystemReport
