// The vendor identities a TWAIN Direct task names.  Every element of a task
// may carry a vendor: the standard's own (its published UUID or reversed
// domain name), this driver's (our UUID or one of the maker's reversed
// domain names) or another vendor's, whose extensions are skipped.
#ifndef DRV_CDRVTWAINDIRECTVENDOR_H
#define DRV_CDRVTWAINDIRECTVENDOR_H

// The standard vendor UUID that the TWAIN Direct specification publishes.
constexpr const char kTwainDirectVendorStandard[] = "211a1e90-11e1-11e5-9493-1697f925ec7b";
// The standard's reversed domain name, which counts as the standard vendor.
constexpr const char kTwainDirectDomainStandard[] = "org.twaindirect";

// This driver's own vendor UUID, handed to the task reader by the host
// command and given to the attributes the driver adds itself.
constexpr const char kTwainDirectVendorOwn[] = "b2675143-708d-4213-927b-a85a4fded4f4";
// The maker's reversed domain names, which also name this driver's vendor.
constexpr const char kTwainDirectDomainOwn[] = "com.velmora";
constexpr const char kTwainDirectDomainOwnScan[] = "com.velmora.scan";

#endif
