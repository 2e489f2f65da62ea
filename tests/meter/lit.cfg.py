# lit configuration of the metering pass's IR tests.
import os

import lit.formats

config.name = "kel-meter"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".ll", ".cpp"]
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = config.kel_meter_obj_root

config.environment["PATH"] = os.pathsep.join(
    [config.llvm_tools_dir, config.environment.get("PATH", "")])
config.substitutions.append(("%plugin", config.kel_meter_plugin))
# -load as well, so that opt knows the pass's options when it parses its command line.
config.substitutions.append(
    ("%meter", "opt -load " + config.kel_meter_plugin + " -load-pass-plugin " +
     config.kel_meter_plugin + " -S"))
config.substitutions.append(("%cxx", config.cxx_compiler))
config.substitutions.append(("%kel_root", config.kel_source_dir))
