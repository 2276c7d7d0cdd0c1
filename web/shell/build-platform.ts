// The platform of the desktop build this page ships in. The page is built on the machine that
// builds the native program (the native build drives it), so that machine's platform is the one
// the window runs on. Texts that are only true on one platform (Windows DPAPI, the Windows
// firewall) choose by it. Without the build's value (tests, a development server) it is Windows,
// the product's target.
declare const __TARNWEY_BUILD_PLATFORM__: string | undefined;

export type BuildPlatform = 'windows' | 'linux';

const built: BuildPlatform =
  typeof __TARNWEY_BUILD_PLATFORM__ === 'string' && __TARNWEY_BUILD_PLATFORM__ === 'linux' ? 'linux' : 'windows';
let platform: BuildPlatform = built;

export function buildPlatform(): BuildPlatform {
  return platform;
}

export function setBuildPlatformForTests(value: BuildPlatform | undefined): void {
  platform = value ?? built;
}
