# Tests that start a process every test on the machine can see by its name
# (an installer, a set-up wizard): a process namespace hides the rest of the
# machine from such a test, but not the test's process from the rest of the
# machine, so they run alone.
foreach(name
    UsbHttpTest.PairingRegistrationsReportTheirStatusToTheWizard
    UsbHttpTest.ARegistrationWaitsForThePairingIdWhileTheWizardRuns
    ScannerService.InstallerFoundByItsProcessName
    Client.AnUninstallIsToldOnceWithItsProcessId)
  set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
endforeach()
