# $config is a Base64 JSON literal supplied by the desktop executable, never a script path or a command from the page.
# Reads the firewall without changing it; the only output is the report.
$ErrorActionPreference = 'Stop'
$ProgressPreference = 'SilentlyContinue'
[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)
Import-Module "$PSHOME\Modules\NetSecurity\NetSecurity.psd1" -ErrorAction Stop
Import-Module "$PSHOME\Modules\NetConnection\NetConnection.psd1" -ErrorAction Stop
Import-Module "$PSHOME\Modules\NetTCPIP\NetTCPIP.psd1" -ErrorAction Stop

$program = [string]$config.program
$group = 'Tarnwey LAN ' + $config.key
$names = @(('Tarnwey-LAN-' + $config.key + '-TCP'), ('Tarnwey-LAN-' + $config.key + '-UDP'))

$connections = @(Get-NetConnectionProfile)
$active = @(Get-NetFirewallProfile -PolicyStore ActiveStore)
$rules = @(Get-NetFirewallRule -PolicyStore ActiveStore -Enabled True -Direction Inbound)

function Index-ByID($items) {
  $index = @{}
  foreach ($item in $items) { if ($null -ne $item) { $index[[string]$item.InstanceID] = $item } }
  $index
}

# One query for every application filter: one per rule would take minutes on a busy machine.
$apps = Index-ByID (Get-NetFirewallApplicationFilter -PolicyStore ActiveStore)

function Test-Program($rule) {
  $app = $apps[[string]$rule.InstanceID]
  if ($null -eq $app) { return $false }
  (($app.Program -eq $program) -or ($app.Program -eq 'Any')) -and
    ((-not $app.Package) -or ($app.Package -eq 'Any')) -and
    ((-not $rule.PackageFamilyName) -or ($rule.PackageFamilyName -eq 'Any'))
}

$kept = @($rules | Where-Object { Test-Program $_ })

# Filters read through their rules, which a standard user may do.
function Index-Associated($command) {
  if ($kept.Count -eq 0) { return @{} }
  Index-ByID ($kept | & $command)
}
$ports = Index-Associated 'Get-NetFirewallPortFilter'
$addresses = Index-Associated 'Get-NetFirewallAddressFilter'
$services = Index-Associated 'Get-NetFirewallServiceFilter'
$interfaces = Index-Associated 'Get-NetFirewallInterfaceFilter'
$interfaceTypes = Index-Associated 'Get-NetFirewallInterfaceTypeFilter'
$security = Index-Associated 'Get-NetFirewallSecurityFilter'

$candidates = @(foreach ($rule in $kept) {
  $id = [string]$rule.InstanceID
  $port = $ports[$id]
  if ($null -ne $port -and (Test-Program $rule) -and (@('TCP', 'UDP', 'Any', '6', '17', '256') -contains [string]$port.Protocol)) {
    [pscustomobject]@{
      Rule = $rule; App = $apps[$id]; Port = $port; Address = $addresses[$id]; Service = $services[$id]
      Interface = $interfaces[$id]; InterfaceType = $interfaceTypes[$id]; Security = $security[$id]
    }
  }
})

function Port-Matches($ports, [long]$wanted) {
  foreach ($entry in @($ports)) {
    $text = [string]$entry
    if ($text -eq 'Any') { return $true }
    if ($wanted -gt 0 -and $text -eq [string]$wanted) { return $true }
    if ($wanted -gt 0 -and $text -match '^(\d+)-(\d+)$' -and [long]$Matches[1] -le $wanted -and [long]$Matches[2] -ge $wanted) { return $true }
  }
  $false
}

function Test-HasAny($values) {
  @(foreach ($value in @($values)) { [string]$value }) -contains 'Any'
}

# Broad means no condition beyond the local subnet; what cannot be shown to hold stays restricted.
function Test-Broad($candidate) {
  $remote = @(foreach ($value in @($candidate.Address.RemoteAddress)) { [string]$value })
  (($remote -contains 'Any') -or ($remote -contains 'LocalSubnet')) -and
    ((-not $candidate.App.Package) -or ($candidate.App.Package -eq 'Any')) -and
    (-not $candidate.Rule.PolicyAppId) -and (-not $candidate.App.PolicyAppId) -and
    (Test-HasAny $candidate.Address.LocalAddress) -and
    (Test-HasAny $candidate.Port.RemotePort) -and
    ([string]$candidate.Service.Service -eq 'Any') -and
    (Test-HasAny $candidate.Interface.InterfaceAlias) -and
    ([string]$candidate.InterfaceType.InterfaceType -eq 'Any') -and
    ([string]$candidate.Security.Authentication -eq 'NotRequired') -and
    ([string]$candidate.Security.LocalUser -eq 'Any') -and
    ([string]$candidate.Security.RemoteUser -eq 'Any') -and
    ([string]$candidate.Security.RemoteMachine -eq 'Any')
}

function Coverage($policy, [int]$mask, [string]$protocol, [long]$wanted) {
  if ([string]$policy.Enabled -eq 'False') { return 'disabled' }
  if ([string]$policy.AllowInboundRules -eq 'False') { return 'policy_blocked' }
  $localOff = [string]$policy.AllowLocalFirewallRules -eq 'False'
  if ($protocol -eq 'TCP') { $protocols = @('TCP', '6', 'Any', '256') } else { $protocols = @('UDP', '17', 'Any', '256') }
  $blocked = $false
  $broad = $false
  $restricted = $false
  foreach ($candidate in $candidates) {
    $scope = [int]$candidate.Rule.Profile
    if ($scope -ne 0 -and -not ($scope -band $mask)) { continue }
    if ($protocols -notcontains [string]$candidate.Port.Protocol) { continue }
    if (-not (Port-Matches $candidate.Port.LocalPort $wanted)) { continue }
    if ($localOff -and [string]$candidate.Rule.PolicyStoreSourceType -eq 'Local') { continue }
    $action = [string]$candidate.Rule.Action
    if ($action -eq 'Block') { $blocked = $true; continue }
    if ($action -ne 'Allow') { continue }
    if (Test-Broad $candidate) { $broad = $true } else { $restricted = $true }
  }
  if ($blocked) { return 'block_rule' }
  if ($broad -or [string]$policy.DefaultInboundAction -eq 'Allow') { return 'allowed' }
  if ($localOff) { return 'policy_blocked' }
  if ($restricted) { return 'restricted' }
  'missing'
}

$masks = @{ Domain = 1; Private = 2; Public = 4 }
$profiles = @(foreach ($category in @($connections | Select-Object -ExpandProperty NetworkCategory -Unique)) {
  if ([string]$category -eq 'DomainAuthenticated') { $name = 'Domain' } else { $name = [string]$category }
  $policy = @($active | Where-Object { $_.Name -eq $name })
  if (-not $masks.ContainsKey($name) -or $policy.Count -ne 1) { continue }
  $mask = $masks[$name]
  [ordered]@{
    name = $name
    tcp = Coverage $policy[0] $mask 'TCP' ([long]$config.port)
    udp = Coverage $policy[0] $mask 'UDP' 43531
    mdns = Coverage $policy[0] $mask 'UDP' 5353
  }
})

$owned = @(Get-NetFirewallRule -PolicyStore PersistentStore | Where-Object {
  ($names -contains $_.Name) -and ($_.Group -eq $group) -and ($_.Description -eq ('Tarnwey managed LAN access v1; ' + $config.key)) -and
    (($_ | Get-NetFirewallApplicationFilter).Program -eq $program)
})
$managedPublic = $false
foreach ($rule in $owned) {
  $scope = [int]$rule.Profile
  if ($scope -eq 0 -or ($scope -band 4)) { $managedPublic = $true }
}

$listener = 'unknown'
if ([long]$config.port -gt 0 -and [long]$config.processId -gt 0) {
  $listening = @(Get-NetTCPConnection -State Listen -ErrorAction Stop | Where-Object {
    $_.LocalPort -eq [long]$config.port -and $_.OwningProcess -eq [long]$config.processId
  })
  if (@($listening | Where-Object { $_.LocalAddress -eq '0.0.0.0' -or $_.LocalAddress -eq '::' }).Count -gt 0) { $listener = 'ready' }
  elseif ($listening.Count -gt 0) { $listener = 'limited' }
  else { $listener = 'missing' }
}

[ordered]@{
  checkedAt = [DateTime]::UtcNow.ToString('o')
  program = $config.program
  runtimeExists = Test-Path -LiteralPath $program -PathType Leaf
  listener = $listener
  profiles = $profiles
  managedRuleCount = $owned.Count
  managedPublic = $managedPublic
} | ConvertTo-Json -Depth 5 -Compress
exit 0
