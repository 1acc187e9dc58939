#pragma once
// Finds the USB devices a scale or printer can be reached through, opens one by name or
// path, and sends and receives with time-outs, keeping the bytes received beyond what a
// read returned for the next read. It writes its own log lines ("-- <stamp> - <text>").
// Errors are EDEDeException with the messages below; a read that finds nothing in time is
// not an error.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "device/DEDeDeviceTypes.h"
#include "device/DEDeUSBWinDevice.h"
#include "device/usb_sysfs.h"
#include "util/bytes.h"

namespace balvira {

// Sees each log line first; setting Tratado keeps it out of the log file.
using TDEDeGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// The classes a search can ask for, by the interface GUIDs the device names came with.
inline constexpr const char* kGUIDImpressoraUSB = "{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}";
inline constexpr const char* kGUIDClassePortas = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* kGUIDClasseImpressoras = "{4D36E979-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* kGUIDImpressoraTM = "{5DD901C0-BCF4-11D1-9738-008029E6A5B3}";
inline constexpr const char* kGUIDDispositivoUSB = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

class TDEDeUSBWinDeviceAPI {
 public:
  explicit TDEDeUSBWinDeviceAPI(TRaizesUSB raizes = {});
  ~TDEDeUSBWinDeviceAPI();  // closes the device, errors ignored
  TDEDeUSBWinDeviceAPI(const TDEDeUSBWinDeviceAPI&) = delete;
  TDEDeUSBWinDeviceAPI& operator=(const TDEDeUSBWinDeviceAPI&) = delete;

  // Where the searches look; closes the device and starts an empty list with its database.
  void SetRaizes(TRaizesUSB raizes);
  const TRaizesUSB& Raizes() const { return FRaizes; }

  // Nothing needs loading here: sysfs is read directly. Kept for the search's bookkeeping.
  void LoadAPI() { FLoaded = true; }
  void UnLoadAPI() { FLoaded = false; }
  bool Loaded() const { return FLoaded; }

  TDEDeUSBWinDeviceList& DeviceList() { return *FDeviceList; }
  TDEDeUSBIDDataBase& DataBase() { return FDeviceList->Database(); }
  int32_t DeviceIndex() const { return FDeviceIndex; }
  // The same value does nothing; a negative one sets -1; one not below the list's count
  // raises "Dispositivo USB num: <n> não existe"; another closes the device and keeps it.
  void SetDeviceIndex(int32_t value);
  TDEDeUSBHardwareType HardwareType() const { return FHardwareType; }
  void SetHardwareType(TDEDeUSBHardwareType value) { FHardwareType = value; }
  std::intptr_t USBHandle() const { return FUSBHandle; }
  const std::string& InterfaceName() const { return FInterfaceName; }
  bool Active() const;
  int32_t TimeOut() const { return FTimeOut; }
  void SetTimeOut(int32_t value) { FTimeOut = value; }
  const TDEDeGravarLog& OnLog() const { return FOnLog; }
  void SetOnLog(TDEDeGravarLog value) { FOnLog = std::move(value); }
  const std::string& LogFile() const { return FLogFile; }
  void SetLogFile(const std::string& value) { FLogFile = value; }

  // Empties the list (null: the own list) and fills it with the USB printers, the USB
  // serial ports and the known devices, in that order, each device once. Returns the count.
  int32_t FindUSBPrinters(TDEDeUSBWinDeviceList* ADeviceList = nullptr);
  // Appends the USB devices whose vendor the database knows (of HardwareType's kind unless
  // it is htUnknown), at most one per serving driver, none already listed. Returns how many.
  int32_t FindUSBKnownDevices(TDEDeUSBWinDeviceList* ADeviceList = nullptr);
  // Appends the devices of the class AGUID names (nothing for a class this system does not
  // have), skipping those already listed. A device whose ids are not hexadecimal is logged
  // and left out; the search goes on. Returns how many were appended.
  int32_t FindUSBDevicesByGUID(const std::string& AGUID, TDEDeUSBWinDeviceList* ADeviceList,
                               const std::string& DeviceSufix);

  // Opens a device: "USB:" + a name (or the start of one) from the list, empty for the
  // first device, or a path. Only existing nodes are opened. Raises "Erro, dispositivo [..]
  // não encontrado", "Nenhum dispositivo USB encontrado" or "Erro <code> ao abrir o Porta
  // USB <name>".
  void Connect(const std::string& AInterfaceName);
  // "Erro <code> ao fechar a Porta USB <name>"; the device counts as closed either way.
  void Close();
  // Drops the bytes waiting in the device and in the own buffer.
  void Purge();

  // Writes all of AData within the time-out (0: TimeOut) and returns its length; raises
  // "Dispositivo USB não está aberto" or "Erro TimeOut|<code>, ao enviar <n> bytes para USB".
  int32_t SendData(const ByteString& AData, int32_t ATimeout);
  // Exactly BytesToRead bytes, or fewer when the time-out passed first.
  ByteString ReceiveNumBytes(int32_t BytesToRead, int32_t ATimeout);
  // The bytes before the terminator, which is consumed; empty when it did not come in time
  // (what came stays for the next read).
  ByteString ReceiveTerminated(const ByteString& ATerminator, int32_t ATimeOut);
  // What the buffer holds, else the first bytes that arrive within the time-out.
  ByteString ReceivePacket(int32_t ATimeOut);

  void DoLog(const ByteString& AMessage, bool Translate = false, bool AddTimeStamp = true);

 private:
  int32_t TimeOutDe(int32_t ATimeOut) const { return ATimeOut > 0 ? ATimeOut : FTimeOut; }
  void ExigeAberto() const;
  // One read from the device; `semFuturo` when the device cannot be read or went away.
  ByteString LePacote(int32_t ATimeOut, bool& semFuturo);

  bool FLoaded = false;
  std::unique_ptr<TDEDeUSBWinDeviceList> FDeviceList;
  std::intptr_t FUSBHandle;
  std::string FInterfaceName;
  int32_t FDeviceIndex = -1;
  int32_t FTimeOut = 1000;
  ByteString FInternalBuffer;
  std::string FLogFile;
  TDEDeGravarLog FOnLog;
  TDEDeUSBHardwareType FHardwareType = TDEDeUSBHardwareType::htUnknown;
  TRaizesUSB FRaizes;
};

}  // namespace balvira
