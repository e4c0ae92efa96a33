#pragma once

// The recognition client's settings, with the device id it sends as "imei_no".
#include <optional>
#include <string>

class NVMSettingConfig {
  public:
    NVMSettingConfig();

    int HTTP_PACKAGE_SIZE = 3000;
    int HTTP_GPRS_PACKAGE_SIZE = 100000;
    int HTTP_RETRY_TIMES = 2;
    int CONNECTION_TIME_OUT = 15;
    int READ_TIME_OUT = 20;
    std::string POST_URL;
    int MAX_THREAD_AMOUNT = 10;
    int REPLY_LENGTH = 2600;
    int MAX_AUDIO_TIME = 30;
    int MAX_RESULT_AMOUNT = 5;
    bool USE_DENOISE_AGC = false;
    int API_VERSION = 1;

    // The recognition endpoint every new settings object starts with, up to and including
    // the "?" before the query; the application points it at its service.
    static void setDefaultPostURL(std::string url);
    static std::string defaultPostURL();
    // CONNECTION_TIME_OUT as the seconds a request is given.
    double connectionTimeoutSeconds() const;

    // The link-level address of the first network interface that has one (interfaces taken
    // in name order, loopback left out), as "%02X:..:%02X"; nothing when there is none.
    static std::optional<std::string> macAddress();
    // The last four MD5 digest bytes of the text's UTF-8 bytes, as eight upper-case digits.
    static std::string getMD5(const std::string& text);
    // getMD5 of macAddress; without an address, of the installation's stable id instead.
    static std::string macMD5();
};

namespace speechtest {
// Replaces the interface address macAddress() reads ("" for none) until cleared with nullopt.
void setMacAddress(std::optional<std::string> mac);
// Counts the time-out settings in units of `seconds` rather than whole seconds (1 again ends
// it), so that a service that never answers times out without the test waiting seconds on it.
void setTimeoutUnit(double seconds);
}  // namespace speechtest
